# Run by cpack on the packages it made. CPack 3.25 writes the dbgsym's
# md5sums with the build machine's absolute paths, and its .debug files
# executable; this rebuilds that package the way dpkg and Debian's own
# dbgsym packages have it, documentation folder as a link to the main
# package's included.
find_program(MZVIEW_DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.ddeb$")
        continue()
    endif()
    set(root "${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-root")
    file(REMOVE_RECURSE "${root}")
    execute_process(COMMAND ${MZVIEW_DPKG_DEB} --raw-extract "${package}" "${root}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-deb --raw-extract ${package} failed")
    endif()
    file(GLOB_RECURSE debug_files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
    list(SORT debug_files)
    set(md5sums "")
    foreach(file IN LISTS debug_files)
        file(CHMOD "${root}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(MD5 "${root}/${file}" sum)
        string(APPEND md5sums "${sum}  ${file}\n")
    endforeach()
    file(WRITE "${root}/DEBIAN/md5sums" "${md5sums}")
    file(MAKE_DIRECTORY "${root}/usr/share/doc")
    file(CREATE_LINK ${CPACK_PACKAGE_NAME} "${root}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym" SYMBOLIC)
    file(REMOVE "${package}")
    execute_process(COMMAND ${MZVIEW_DPKG_DEB} --root-owner-group --build "${root}" "${package}"
        OUTPUT_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-deb --build ${package} failed")
    endif()
    file(REMOVE_RECURSE "${root}")
endforeach()
