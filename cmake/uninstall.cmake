# Undoes the last cmake --install from a build tree, wherever it went: removes
# the files that it installed, then, deepest first, the folders that it made
# once they are empty, as its last rule wrote them down in the tree's
# install_record.txt (cmake/install_end.cmake). A folder that was there
# before the install stays, and so does one that holds anything else.
#
#   cmake --build BUILD --target uninstall
#   cmake -DBUILD_DIR=BUILD -P cmake/uninstall.cmake

cmake_minimum_required(VERSION 3.21)
if(NOT BUILD_DIR)
    message(FATAL_ERROR "usage: cmake -DBUILD_DIR=BUILD -P cmake/uninstall.cmake")
endif()
set(record "${BUILD_DIR}/install_record.txt")
if(NOT EXISTS "${record}")
    message(FATAL_ERROR "nothing to uninstall: no ${record}, which cmake --install writes")
endif()

file(STRINGS "${record}" files REGEX "^file ")
list(TRANSFORM files REPLACE "^file " "")
file(STRINGS "${record}" folders REGEX "^folder ")
list(TRANSFORM folders REPLACE "^folder " "")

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

list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${folder}")
        continue()
    endif()
    file(GLOB entries LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(entries)
        message(STATUS "Kept, not empty: ${folder}/")
    else()
        message(STATUS "Removing: ${folder}/")
        file(REMOVE_RECURSE "${folder}")
        if(IS_DIRECTORY "${folder}")
            message(FATAL_ERROR "could not remove ${folder}")
        endif()
    endif()
endforeach()
file(REMOVE "${record}")
