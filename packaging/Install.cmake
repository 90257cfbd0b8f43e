# Where everything goes on `cmake --install`, and the Debian package made of it.

# The desktop entry's and the AppStream component's name.
set(MZVIEW_ID io.github.mzview.mzview)
set(MZVIEW_MAINTAINER "The mzview authors <mzview@example.org>" CACHE STRING
    "The Debian package's Maintainer field: Name <address>")

# The changelog's newest entry is this release: bumping project(VERSION) needs
# an entry for it, and its date dates the manual page and the metadata.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog MZVIEW_CHANGELOG_TOP LIMIT_COUNT 1)
string(REPLACE "." "\\." MZVIEW_VERSION_PATTERN "${PROJECT_VERSION}")
if(NOT MZVIEW_CHANGELOG_TOP MATCHES "^mzview \\(${MZVIEW_VERSION_PATTERN}\\) ")
    message(FATAL_ERROR "packaging/changelog does not begin with an entry for ${PROJECT_VERSION}")
endif()
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog MZVIEW_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
if(NOT MZVIEW_CHANGELOG_TRAILER MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/changelog: no date in the trailer of its first entry")
endif()
set(MZVIEW_DAY "0${CMAKE_MATCH_1}")
set(MZVIEW_MONTH_NAME "${CMAKE_MATCH_2}")
set(MZVIEW_YEAR "${CMAKE_MATCH_3}")
set(MZVIEW_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND MZVIEW_MONTHS "${MZVIEW_MONTH_NAME}" MZVIEW_MONTH)
if(MZVIEW_MONTH EQUAL -1)
    message(FATAL_ERROR "packaging/changelog: unknown month ${MZVIEW_MONTH_NAME}")
endif()
math(EXPR MZVIEW_MONTH "${MZVIEW_MONTH} + 101")
string(SUBSTRING "${MZVIEW_MONTH}" 1 2 MZVIEW_MONTH)
string(REGEX REPLACE "^0*(..)$" "\\1" MZVIEW_DAY "${MZVIEW_DAY}")
set(MZVIEW_RELEASE_DATE "${MZVIEW_YEAR}-${MZVIEW_MONTH}-${MZVIEW_DAY}")

install(TARGETS mzview mzdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${MZVIEW_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/src/ui/icons/mzview.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/src/ui/icons/mzview-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME mzview.png)
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/${MZVIEW_ID}.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/${MZVIEW_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${MZVIEW_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog go in compressed, without a time stamp
# (gzip -n), so that two builds of one tree give the same package.
set(MZVIEW_COMPRESSED)
function(mzview_compress source output)
    add_custom_command(OUTPUT ${output}
        COMMAND gzip -9nc ${source} > ${output}
        DEPENDS ${source} VERBATIM)
    set(MZVIEW_COMPRESSED ${MZVIEW_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()

# packaging/man/PAGE.1 is English (man1), PAGE.ru.1 Russian (ru/man1).
foreach(page mzview mzdump)
    foreach(language en ru)
        if(language STREQUAL en)
            set(source ${CMAKE_CURRENT_LIST_DIR}/man/${page}.1)
            set(section man1)
        else()
            set(source ${CMAKE_CURRENT_LIST_DIR}/man/${page}.${language}.1)
            set(section ${language}/man1)
        endif()
        if(NOT EXISTS ${source})
            # Left out rather than failing the configuration; the install check fails on it.
            message(WARNING "no manual page ${source}")
            continue()
        endif()
        set(page_out ${CMAKE_BINARY_DIR}/man/${section}/${page}.1)
        configure_file(${source} ${page_out} @ONLY)
        mzview_compress(${page_out} ${page_out}.gz)
        install(FILES ${page_out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${section})
    endforeach()
endforeach()

mzview_compress(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(packaging_files ALL DEPENDS ${MZVIEW_COMPRESSED})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mzview)
set(CPACK_PACKAGE_VENDOR "The mzview authors")
set(CPACK_PACKAGE_CONTACT "${MZVIEW_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MZVIEW_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quick look at the MS-DOS (MZ) header of executables")
# CPack puts one space before each line; a line starting with a space of its
# own would be shown verbatim.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
A small Qt window, and the mzdump command, that list the fields of the
64-byte MS-DOS header of a file in hexadecimal and judge whether it is
a DOS or a Windows executable. The interface is in Russian.
]])
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/mzview/mzview)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Strips the binaries in the package and keeps their debugging information in
# mzview-dbgsym (a .ddeb next to the .deb). A build without debugging
# information (Release, MinSizeRel) has none to keep: its binaries are only
# stripped, and no empty dbgsym is made.
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
    set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
else()
    set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackPreBuild.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackPostBuild.cmake)
# Data the program looks for at run time, which shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation2")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
