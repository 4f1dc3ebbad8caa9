# The last of cmake --install's rules (top-level CMakeLists.txt), run once
# every file is in place. It writes down the folders the install made, in
# install_folders.txt beside CMake's install_manifest.txt, for the uninstall
# (cmake/uninstall.cmake); and it opens them to everyone, as the Debian
# package's are, since cmake --install makes them with the installer's umask:
# under umask 077 another user could not read the menu entry or the manual
# page. A folder that was there before the install is left as it was.
#
# Given by cmake/install_start.cmake: threepoints_prefix, and the folders it
# looked at and which of them were there; by the rule: threepoints_build_dir,
# and threepoints_open_folders, true where the build is for a Unix system.

# include(), which install(SCRIPT) makes of this file, sets these policies
# for it alone.
cmake_policy(VERSION 3.21)

# The folders that hold the installed files, up to the prefix.
set(folders)
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(folder "${file}" DIRECTORY)
    while(NOT folder IN_LIST folders)
        cmake_path(IS_PREFIX threepoints_prefix "${folder}" NORMALIZE inside)
        if(NOT inside OR folder STREQUAL threepoints_prefix)
            break()
        endif()
        list(APPEND folders "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()

# Made by this install: looked at before it and not there then. Made by an
# earlier install into the same prefix: written down by it.
set(record "${threepoints_build_dir}/install_folders.txt")
set(earlier)
if(EXISTS "${record}")
    file(STRINGS "${record}" earlier)
endif()
set(made)
foreach(folder IN LISTS folders)
    if((folder IN_LIST threepoints_folders_checked AND NOT folder IN_LIST threepoints_folders_before)
       OR folder IN_LIST earlier)
        list(APPEND made "${folder}")
    endif()
endforeach()
# Deepest first, the order in which the uninstall removes them.
list(SORT made ORDER DESCENDING)
string(REPLACE ";" "\n" made_lines "${made}")
file(WRITE "${record}" "${made_lines}")

if(threepoints_open_folders AND made)
    execute_process(COMMAND chmod 755 ${made} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "could not make the installed folders readable: ${status}")
    endif()
endif()
