# The Debian package built by CPack from the install rules (scripts/package.sh;
# docs/install.md).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexmo)
set(CPACK_PACKAGE_VENDOR "Vexmo")
set(CPACK_PACKAGE_CONTACT "Vexmo developers <developers@vexmo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration suite for Vexmo mice")
set(CPACK_PACKAGE_DESCRIPTION
    "Vexmo sets the programmable buttons, the DPI levels, the report rate and the\n"
    "on-board profiles of Vexmo mice, records macros and stores them in the mouse,\n"
    "saves and restores the mouse's whole memory, scrolls sideways with the wheel\n"
    "tilt and upgrades the firmware. It has a window with a tray icon (vexmo) and\n"
    "a command-line tool (vexmoctl). A udev rule lets the user at the seat reach\n"
    "the mice without root.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vexmo.example/")
# Dependencies from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
# Maintainer scripts (udev reload and re-trigger) and the conffile list.
set(debian_control ${CMAKE_BINARY_DIR}/debian-control)
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/postinst ${debian_control}/postinst COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/postrm ${debian_control}/postrm COPYONLY)
set(autostart_entry ${VEXMO_AUTOSTART_DIR}/vexmo.desktop)
if(NOT IS_ABSOLUTE ${autostart_entry})
  set(autostart_entry /usr/${autostart_entry})
endif()
file(WRITE ${debian_control}/conffiles "${autostart_entry}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${debian_control}/postinst ${debian_control}/postrm ${debian_control}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
