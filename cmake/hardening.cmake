# What every binary is built with for safety, included by the top-level
# CMakeLists.txt: either the sanitizers (THREEPOINTS_SANITIZE), for the
# tests, or the hardening that Debian gives its packages (THREEPOINTS_HARDEN),
# with its PE counterparts on Windows. Sets THREEPOINTS_HARDENED_ELF where the
# ELF hardening is on, for the tests that read it back.

if(THREEPOINTS_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "THREEPOINTS_SANITIZE needs GCC or Clang")
    endif()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC's flow analysis sees the sanitizers' checks as paths on which
        # the standard library's own objects (std::regex's, say) are used
        # uninitialised: false alarms, which the release build does not give.
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
    return()
endif()
if(NOT THREEPOINTS_HARDEN OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR EMSCRIPTEN)
    return()
endif()

# What Debian's dpkg-buildflags gives its packages with hardening=+all: a
# position-independent executable, stack protector, fortified libc calls
# (which need optimisation), format checks, read-only relocations bound at
# start-up, and a stack that cannot be executed.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
# Keeps the code-generation options in the binary, so that they can be
# checked there even where they had nothing to change; PE has no place for
# them.
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-frecord-gcc-switches)
elseif(NOT WIN32)
    add_compile_options(-frecord-command-line)
endif()
if(WIN32)
    # The PE counterparts: ASLR and DEP.
    include(${CMAKE_CURRENT_LIST_DIR}/pe_hardening.cmake)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # MinGW keeps the stack protector's and the fortified calls' checks
        # in libssp: linked in, so that no libssp DLL is needed.
        link_libraries(-l:libssp.a)
    endif()
elseif(NOT APPLE)
    add_link_options(-Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
    set(THREEPOINTS_HARDENED_ELF ON)
endif()
