# The compiler's warnings, included by the top-level CMakeLists.txt; with
# THREEPOINTS_WERROR (as under CI) they are errors.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wall -Wextra -Wpedantic)
    if(THREEPOINTS_WERROR)
        add_compile_options(-Werror)
    endif()
elseif(MSVC)
    add_compile_options(/W4)
    if(THREEPOINTS_WERROR)
        add_compile_options(/WX)
    endif()
endif()
