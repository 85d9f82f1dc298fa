# Where the installed files go beneath the prefix, and how an installed
# program reaches the rest from its own folder: its libraries through the run
# path, its data files through PIXMATE_DATA_FROM_BIN. Both are relative, so a
# copy of the prefix moved elsewhere still runs.
include(GNUInstallDirs)

file(RELATIVE_PATH PIXMATE_LIB_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH PIXMATE_DATA_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_DATADIR}/pixmate)
get_filename_component(PIXMATE_INSTALL_BIN_NAME ${CMAKE_INSTALL_BINDIR} NAME)

# Installed libraries find each other beside themselves; the programs set
# their own run path (pixmate_installed_program). The libraries of the build
# tree keep CMake's absolute run paths into itself, which installing replaces.
set(CMAKE_INSTALL_RPATH "$ORIGIN")

# A program of the build tree that links no library of ours would get an
# empty run path padded with colons for the installed one, and the loader
# takes an empty entry for the current directory: it searched there for
# every system library (and would load one planted there). It gets the
# installed run path as it is built, which the build's BUILD/lib matches.
function(pixmate_installed_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${PIXMATE_LIB_FROM_BIN}"
                                             BUILD_WITH_INSTALL_RPATH ON)
endfunction()
