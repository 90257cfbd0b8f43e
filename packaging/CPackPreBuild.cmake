# Run by cpack on the staged files, before the package and its dbgsym are
# made: drops the compilers' .comment section from every ELF file, as
# Debian's own stripping does (CPack strips only the unneeded symbols).
find_program(MZVIEW_OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND ${MZVIEW_OBJCOPY} --remove-section=.comment "${file}"
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "objcopy --remove-section=.comment ${file} failed")
        endif()
    endif()
endforeach()
