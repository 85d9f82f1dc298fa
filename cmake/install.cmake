# cmake --install BUILD --prefix P (or make install PREFIX=P): the programs,
# the engine library with its C header and pkg-config file, the libraries and
# host modules the programs load, man pages, the desktop entry and its icon,
# and the data files in P/share/pixmate.
install(TARGETS qv_cli pixmate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The machine and the host are linked into the programs; the host modules are
# loaded from the library folder beside the programs' (module_folder).
install(TARGETS qv_shared pixmate_host_sdl pixmate_host_term
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/engine/jobs/qv_c_api.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pixmate)

# The pkg-config file names the prefix installed to, which cmake --install
# --prefix may change after configuring: it is written when installing.
install(CODE "
  set(PIXMATE_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(PIXMATE_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(PIXMATE_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PIXMATE_PC_VERSION \"${PROJECT_VERSION}\")
  configure_file(${CMAKE_SOURCE_DIR}/engine/libqv.pc.in ${CMAKE_BINARY_DIR}/libqv.pc @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/libqv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${CMAKE_SOURCE_DIR}/docs/man/pixmate.1 ${CMAKE_SOURCE_DIR}/docs/man/qv.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/frontend/pixmate.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PIXMATE_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
install(FILES ${PIXMATE_DATA_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmate)
