# Undoes the last cmake --install of a build tree: removes the files that its
# install_manifest.txt lists, then, deepest first, the folders that the
# install made (install_folders.txt, from cmake/install_end.cmake) once they
# are empty. A folder that was there before the install stays, and so does
# one that holds anything else.
#
#   cmake --build BUILD --target uninstall
#   cmake -DBUILD_DIR=BUILD -P cmake/uninstall.cmake

cmake_minimum_required(VERSION 3.21)
if(NOT BUILD_DIR)
    message(FATAL_ERROR "usage: cmake -DBUILD_DIR=BUILD -P cmake/uninstall.cmake")
endif()
set(manifest "${BUILD_DIR}/install_manifest.txt")
set(record "${BUILD_DIR}/install_folders.txt")
if(NOT EXISTS "${manifest}")
    message(FATAL_ERROR "nothing to uninstall: ${manifest} is missing (cmake --install writes it)")
endif()

file(STRINGS "${manifest}" files)
foreach(file IN LISTS files)
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing: ${file}")
        file(REMOVE "${file}")
        if(EXISTS "${file}" OR IS_SYMLINK "${file}")
            message(FATAL_ERROR "could not remove ${file}")
        endif()
    else()
        message(STATUS "Already gone: ${file}")
    endif()
endforeach()

set(folders)
if(EXISTS "${record}")
    file(STRINGS "${record}" folders)
endif()
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${folder}")
        continue()
    endif()
    file(GLOB entries LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(entries)
        message(STATUS "Kept, not empty: ${folder}")
    else()
        message(STATUS "Removing: ${folder}/")
        file(REMOVE_RECURSE "${folder}")
        if(IS_DIRECTORY "${folder}")
            message(FATAL_ERROR "could not remove ${folder}")
        endif()
    endif()
endforeach()
file(REMOVE "${manifest}" "${record}")
