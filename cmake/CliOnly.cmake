# What a build of only the core and mzdump needs besides them.

# mingw-w64 keeps the run-time of the stack protector and of
# _FORTIFY_SOURCE's checked calls in a library of its own.
if(WIN32 AND NOT MZVIEW_SANITIZE)
    link_libraries(ssp)
endif()

# nlohmann-json is one header directory. A cross build must not search the
# build machine's /usr/include (its C library headers would shadow the
# target's), so the directory is copied into the build tree and offered as the
# package's config.
if(CMAKE_CROSSCOMPILING)
    find_path(MZVIEW_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(dependencies ${CMAKE_BINARY_DIR}/dependencies)
    file(COPY ${MZVIEW_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${dependencies}/include)
    # The version is defined in json.hpp or, since 3.11, in a header of its own.
    file(GLOB_RECURSE version_headers ${MZVIEW_NLOHMANN_INCLUDE}/nlohmann/json.hpp
        ${MZVIEW_NLOHMANN_INCLUDE}/nlohmann/detail/abi_macros.hpp)
    set(version_lines)
    foreach(header ${version_headers})
        file(STRINGS ${header} lines REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) [0-9]+")
        list(APPEND version_lines ${lines})
    endforeach()
    set(version)
    foreach(part MAJOR MINOR PATCH)
        foreach(line ${version_lines})
            if(line MATCHES "_${part} ([0-9]+)")
                list(APPEND version ${CMAKE_MATCH_1})
            endif()
        endforeach()
    endforeach()
    list(JOIN version "." version)
    file(WRITE ${dependencies}/nlohmann_json/nlohmann_jsonConfig.cmake
"if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${dependencies}/include)
endif()
")
    include(CMakePackageConfigHelpers)
    write_basic_package_version_file(${dependencies}/nlohmann_json/nlohmann_jsonConfigVersion.cmake
        VERSION ${version} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
    set(nlohmann_json_DIR ${dependencies}/nlohmann_json CACHE PATH "nlohmann-json's config" FORCE)
endif()

if(WIN32)
    # The Windows program that the suite under wine runs beside mzdump.exe.
    add_subdirectory(${CMAKE_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests/windows)
    # The release's zip file.
    include(${CMAKE_SOURCE_DIR}/packaging/windows/Zip.cmake)
endif()
