# The Windows release, mzdump-VERSION-windows-x86_64.zip: mzdump.exe, its
# licence and its manual pages (English and Russian) as UTF-8 text, in one
# folder. Target windows_zip of the cross build; packaging/windows/zip.sh
# makes it in one command.
find_program(MZVIEW_GROFF groff REQUIRED)
set(MZVIEW_ZIP_NAME mzdump-${PROJECT_VERSION}-windows-x86_64)
set(zip_root ${CMAKE_BINARY_DIR}/zip/${MZVIEW_ZIP_NAME})
set(zip_file ${CMAKE_BINARY_DIR}/${MZVIEW_ZIP_NAME}.zip)
set(zip_pages)
foreach(page mzdump mzdump.ru)
    set(configured ${CMAKE_BINARY_DIR}/man/${page}.1)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/man/${page}.1 ${configured} @ONLY)
    # -k: the Russian page goes through preconv; -P -cbou: plain text, no
    # overstriking or escape sequences.
    add_custom_command(OUTPUT ${zip_root}/${page}.txt
        COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_root}
        COMMAND ${MZVIEW_GROFF} -k -man -T utf8 -P -cbou ${configured} > ${zip_root}/${page}.txt
        DEPENDS ${configured} VERBATIM)
    list(APPEND zip_pages ${zip_root}/${page}.txt)
endforeach()
add_custom_command(OUTPUT ${zip_file}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:mzdump> ${zip_root}/mzdump.exe
    COMMAND ${CMAKE_STRIP} ${zip_root}/mzdump.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${zip_root}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
        ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${MZVIEW_ZIP_NAME}
    DEPENDS mzdump ${zip_pages} ${CMAKE_SOURCE_DIR}/LICENSE VERBATIM)
add_custom_target(windows_zip DEPENDS ${zip_file})
