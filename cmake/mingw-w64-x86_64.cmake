# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (package mingw-w64):
#
#   cmake --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH=GLUT_PREFIX ...
#
# Libraries are looked for in the MinGW sysroot and in CMAKE_PREFIX_PATH
# (where a GLUT built for Windows is installed), never among the build
# machine's own; programs are the build machine's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
# The win32 thread model: no POSIX threads layer, so no extra runtime DLL.
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-win32)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-win32)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
