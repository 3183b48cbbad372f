# A release: its version (the project's VERSION, set once), what `cmake --install` puts where,
# and the Debian package that `cpack` makes of it.
include(GNUInstallDirs)

target_compile_definitions(wp_common PUBLIC WP_VERSION="${PROJECT_VERSION}")

set(WP_PACKAGE_MAINTAINER "watchpane developers <watchpane@users.noreply.github.com>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
# The package's own revision on top of the release; a new package of the same release raises it.
set(WP_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the package")
set(WP_PACKAGE_VERSION "${PROJECT_VERSION}-${WP_DEBIAN_REVISION}")

install(TARGETS watchpane rowpeek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The pages carry the version, so they are made from templates; man reads them compressed,
# and gzip -n keeps the result the same from one build to the next.
find_program(WP_GZIP gzip REQUIRED)
set(WP_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/watchpane)
set(compressed)
foreach(page watchpane.1 rowpeek.1)
  configure_file(man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(CPACK_PACKAGE_CONTACT "${WP_PACKAGE_MAINTAINER}")
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
list(APPEND compressed ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
foreach(file ${compressed})
  string(REGEX REPLACE "\\.gz$" "" plain ${file})
  add_custom_command(OUTPUT ${file} COMMAND ${WP_GZIP} -9nkf ${plain} DEPENDS ${plain} VERBATIM)
endforeach()
add_custom_target(wp_compressed_docs ALL DEPENDS ${compressed})

install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${WP_DOC_DIR})
# The GNOME Shell extension through which restore brings windows back on GNOME under Wayland;
# GNOME loads it once enabled (gnome-extensions enable), from the next login on.
install(FILES packaging/gnome-shell-extension/metadata.json packaging/gnome-shell-extension/extension.js
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/gnome-shell/extensions/watchpane@users.noreply.github.com)
# The example controller, as the module watchpane_controller where Python finds it: Debian's
# python3 reads /usr/lib/python3/dist-packages (the package's place). Under another prefix the
# folder PREFIX/lib/python3/dist-packages goes on PYTHONPATH, or this names a folder of sys.path.
set(WP_PYTHON_MODULE_DIR lib/python3/dist-packages CACHE STRING
    "Where the controller module goes, relative to the prefix or absolute")
install(FILES examples/controller.py DESTINATION ${WP_PYTHON_MODULE_DIR} RENAME watchpane_controller.py)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME watchpane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${WP_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "overlay and focus keeper for desktop automation agents, and a chat-list reader")
set(CPACK_PACKAGE_DESCRIPTION "watchpane shows the person that an automation agent is acting on their\n\
desktop (X11 or Wayland), pauses the agent when they touch the mouse or\n\
keyboard, and records and gives back their window focus. rowpeek reads the\n\
chat list of the chat application's window through AT-SPI and prints it as\n\
JSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package holds stripped binaries; `cmake --install --strip` does the same for a prefix.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The shared libraries the binaries link are worked out by dpkg-shlibdeps, never typed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# rowpeek and the window titles need a running accessibility bus; the controller module is
# Python's (apt installs what a package recommends, unless told not to).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core, python3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
