# Each library sees only the layers beneath it. A target's include folder is
# a tree of links, made at configure time, holding just the source folders
# (or single headers) it may include, under their usual paths: an include
# that runs up a layer names a file the tree does not have and fails to
# compile.
#   pixmate_include_tree(<target> PRIVATE|PUBLIC|INTERFACE <path>...)
function(pixmate_include_tree target scope)
  set(tree ${CMAKE_BINARY_DIR}/include_trees/${target})
  file(REMOVE_RECURSE ${tree})
  foreach(path ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${path})
      message(FATAL_ERROR "pixmate_include_tree(${target}): no ${path}")
    endif()
    get_filename_component(parent ${tree}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${tree}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${tree})
endfunction()
