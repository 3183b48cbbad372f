# A release: its version (the project's VERSION, set once), what `cmake --install` puts where,
# and the Debian package that `cpack` makes of it.
include(GNUInstallDirs)

target_compile_definitions(wp_common PUBLIC WP_VERSION="${PROJECT_VERSION}")

install(TARGETS watchpane rowpeek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The pages carry the version, so they are made from templates.
foreach(page watchpane.1 rowpeek.1)
  configure_file(man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(PROGRAMS examples/controller.py DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/watchpane/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME watchpane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "overlay and focus keeper for desktop automation agents, and a chat-list reader")
set(CPACK_PACKAGE_DESCRIPTION "watchpane shows the person that an automation agent is acting on their X11 desktop,\n\
pauses the agent when they touch the mouse or keyboard, and records and gives back their\n\
window focus. rowpeek reads the chat list of the chat application's window through AT-SPI\n\
and prints it as JSON.")
set(CPACK_PACKAGE_CONTACT "watchpane developers <watchpane@invalid>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The shared libraries the binaries link are worked out by dpkg-shlibdeps, never typed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# rowpeek and the window titles need a running accessibility bus; the example controller is Python.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3")
include(CPack)
