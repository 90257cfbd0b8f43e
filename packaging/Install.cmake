# Where everything goes on `cmake --install`, and the Debian package made of it.

install(TARGETS mzview mzdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/mzview.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/src/ui/icons/mzview.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/src/ui/icons/mzview-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME mzview.png)
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/man/mzdump.1 ${CMAKE_BINARY_DIR}/mzdump.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/mzdump.1.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/mzdump.1 > ${CMAKE_BINARY_DIR}/mzdump.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/mzdump.1)
add_custom_target(manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/mzdump.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/mzdump.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mzview)
set(CPACK_PACKAGE_VENDOR "mzview developers")
set(CPACK_PACKAGE_CONTACT "mzview developers <mzview@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quick look at the MS-DOS (MZ) header of executables")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small Qt window, and the mzdump command, that list the fields of the\n 64-byte MS-DOS header of a file in hexadecimal and judge whether it is\n a DOS or a Windows executable. The interface is in Russian.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Data the program looks for at run time, which shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation2")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
