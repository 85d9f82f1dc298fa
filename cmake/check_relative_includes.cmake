# The include trees cannot stop a path that climbs out of its own folder
# ("../jobs/x.h" resolves beside the including file): no source may use one.
#   cmake -DSOURCE_DIR=<root> -P check_relative_includes.cmake
file(GLOB_RECURSE sources ${SOURCE_DIR}/machine/*.[ch]* ${SOURCE_DIR}/host/*.[ch]*
     ${SOURCE_DIR}/engine/*.[ch]* ${SOURCE_DIR}/frontend/*.[ch]* ${SOURCE_DIR}/apps/*.[ch]*)
set(climbing "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\./")
  if(lines)
    list(APPEND climbing "${source}: ${lines}")
  endif()
endforeach()
if(climbing)
  list(JOIN climbing "\n" report)
  message(FATAL_ERROR "includes that climb out of their folder:\n${report}")
endif()
