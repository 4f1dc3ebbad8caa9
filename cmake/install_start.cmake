# The first of cmake --install's rules (top-level CMakeLists.txt), run before
# anything is copied. It stops the install when the build has not made what
# it would copy, naming what and how to build it; and it notes which of the
# folders the install fills are there already, so that its last rule
# (cmake/install_end.cmake) can tell the folders the install made from those
# that were there before.
#
# Given by the rule: threepoints_build_dir, the build tree, and
# threepoints_built, the files the build must have made.

# include(), which install(SCRIPT) makes of this file, sets these policies
# for it alone.
cmake_policy(VERSION 3.21)

set(unbuilt)
foreach(file IN LISTS threepoints_built)
    if(NOT EXISTS "${file}")
        list(APPEND unbuilt "${file}")
    endif()
endforeach()
if(unbuilt)
    string(REPLACE ";" ", " unbuilt "${unbuilt}")
    message(FATAL_ERROR
        "not built yet: ${unbuilt}; build it first: cmake --build ${threepoints_build_dir}")
endif()

# The folders the install copies into are those of the file(INSTALL
# DESTINATION ...) lines in the install scripts that CMake wrote into the
# build tree, one for each folder of the tree, which include one another.
set(scripts "${threepoints_build_dir}/cmake_install.cmake")
set(destinations)
while(scripts)
    list(POP_FRONT scripts script)
    file(STRINGS "${script}" lines REGEX "^ *(file\\(INSTALL DESTINATION|include\\()")
    foreach(line IN LISTS lines)
        if(line MATCHES "file\\(INSTALL DESTINATION \"([^\"]+)\"")
            string(CONFIGURE "${CMAKE_MATCH_1}" destination)
            list(APPEND destinations "${destination}")
        elseif(line MATCHES "include\\(\"([^\"]+/cmake_install\\.cmake)\"\\)")
            list(APPEND scripts "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endwhile()

# Each of them and the folders above it, the prefix too, up to the first that
# is there now. Like CMake's own manifest, these paths leave out DESTDIR,
# which file(INSTALL) puts in front of each.
set(threepoints_folders_checked)
set(threepoints_folders_before)
foreach(folder IN LISTS destinations)
    get_filename_component(folder "${folder}" ABSOLUTE)
    while(NOT folder IN_LIST threepoints_folders_checked)
        list(APPEND threepoints_folders_checked "${folder}")
        if(IS_DIRECTORY "$ENV{DESTDIR}${folder}")
            list(APPEND threepoints_folders_before "${folder}")
            break()
        endif()
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()
