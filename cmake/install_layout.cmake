# Where the installed files go beneath the prefix, and how an installed
# program reaches the rest from its own folder: its libraries through the run
# path, its data files through PIXMATE_DATA_FROM_BIN. Both are relative, so a
# copy of the prefix moved elsewhere still runs.
include(GNUInstallDirs)

file(RELATIVE_PATH PIXMATE_LIB_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH PIXMATE_DATA_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_DATADIR}/pixmate)
get_filename_component(PIXMATE_INSTALL_BIN_NAME ${CMAKE_INSTALL_BINDIR} NAME)

# Installed libraries find each other beside themselves; the programs set
# their own run path (pixmate_installed_program). The build tree keeps
# CMake's absolute run paths into itself, which installing replaces.
set(CMAKE_INSTALL_RPATH "$ORIGIN")

# The C++ runtime linked into the programs: loading and relocating
# libstdc++.so costs a start more than the rest of a small job. The modules a
# program loads bind to the program's copy (it exports its symbols). The
# sanitizers keep the shared runtime, whose allocation they watch.
if(PIXMATE_SANITIZE OR PIXMATE_FUZZ)
  set(PIXMATE_STATIC_RUNTIME_DEFAULT OFF)
else()
  set(PIXMATE_STATIC_RUNTIME_DEFAULT ON)
endif()
option(PIXMATE_STATIC_RUNTIME "Link the C++ runtime statically into qv and pixmate" ${PIXMATE_STATIC_RUNTIME_DEFAULT})

function(pixmate_installed_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${PIXMATE_LIB_FROM_BIN}")
  if(PIXMATE_STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
