# The last of cmake --install's rules (top-level CMakeLists.txt), run once
# every file is in place. It opens the folders that the install made to
# everyone, as the Debian package's are, since cmake --install makes them
# with the installer's umask: under umask 077 another user could not read the
# menu entry or the manual page. A folder that was there before the install
# is left as it was. And it writes down, in install_record.txt in the build
# tree, every file it installed and every folder it made, with DESTDIR in
# front, for the uninstall (cmake/uninstall.cmake).
#
# Given by cmake/install_start.cmake: the folders it looked at and which of
# them were there; by the rule: threepoints_build_dir,
# and threepoints_open_folders, true where the build is for a Unix system.

# include(), which install(SCRIPT) makes of this file, sets these policies
# for it alone.
cmake_policy(VERSION 3.21)

set(destdir "$ENV{DESTDIR}")
set(record "${threepoints_build_dir}/install_record.txt")

# The folders that hold the installed files, and those above them that the
# first rule looked at.
set(folders)
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(folder "${file}" DIRECTORY)
    while(folder IN_LIST threepoints_folders_checked AND NOT folder IN_LIST folders)
        list(APPEND folders "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()

# Made by this install: looked at before it and not there then. Made by an
# earlier install into the same place: written down by it.
set(earlier)
if(EXISTS "${record}")
    file(STRINGS "${record}" earlier REGEX "^folder ")
    list(TRANSFORM earlier REPLACE "^folder " "")
endif()
set(made)
foreach(folder IN LISTS folders)
    get_filename_component(path "${destdir}${folder}" ABSOLUTE)
    if(path IN_LIST earlier)
        list(APPEND made "${path}")
    elseif(NOT folder IN_LIST threepoints_folders_before)
        list(APPEND made "${path}")
    endif()
endforeach()
# Deepest first, the order in which the uninstall removes them.
list(SORT made ORDER DESCENDING)

if(threepoints_open_folders AND made)
    execute_process(COMMAND chmod 755 ${made} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "could not make the installed folders readable: ${status}")
    endif()
endif()

# CPack installs into a folder of its own under _CPack_Packages (as DESTDIR
# for a Debian package, as the prefix for a ZIP), which it packs: the record
# stays that of the last install elsewhere.
if("${destdir}${CMAKE_INSTALL_PREFIX}" MATCHES "/_CPack_Packages/")
    return()
endif()
set(lines)
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    string(APPEND lines "file ${destdir}${file}\n")
endforeach()
foreach(folder IN LISTS made)
    string(APPEND lines "folder ${folder}\n")
endforeach()
file(WRITE "${record}" "${lines}")
