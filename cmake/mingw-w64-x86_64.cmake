# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, which has std::thread):
#   cmake -S . -B build-windows -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Only the core and mzdump are built: there is no Qt for Windows here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MZVIEW_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MZVIEW_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MZVIEW_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MZVIEW_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MZVIEW_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe with nothing to ship beside it: libstdc++, libgcc and winpthread
# linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
