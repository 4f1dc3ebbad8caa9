# Makes the Wine prefix that the Windows tests copy, or brings an existing one
# up to date with the installed Wine, and waits until Wine has saved it and
# ended, so that the copies are taken of a prefix at rest:
#
#   cmake -DPREFIX=DIR -DWINE64=PATH -DWINESERVER=PATH -DWINE_ENVIRONMENT='NAME=VALUE ...' \
#         -P wine_prefix.cmake
#
# Wine then starts silently in the copies: its first start in a new prefix
# says so on stderr.
foreach(variable PREFIX WINE64 WINESERVER WINE_ENVIRONMENT)
    if(NOT ${variable})
        message(FATAL_ERROR "wine_prefix.cmake needs -D${variable}=...")
    endif()
endforeach()

file(MAKE_DIRECTORY "${PREFIX}-home")
set(ENV{HOME} "${PREFIX}-home")
set(ENV{WINEPREFIX} "${PREFIX}")
# No TMPDIR, as in the tests: Debian's Wine 10 aborts as it starts whenever it
# is set (docs/windows.md). Debian's Wine then keeps its server's socket in a
# directory of /tmp that it makes itself and names in the prefix's file
# "wineserver": an earlier run's record is forgotten before Wine starts, and
# this run's directory removed once its server has ended.
unset(ENV{TMPDIR})
set(server_record "${PREFIX}/wineserver")
file(REMOVE "${server_record}")
# As in the tests (tests/CMakeLists.txt).
separate_arguments(entries UNIX_COMMAND "${WINE_ENVIRONMENT}")
foreach(entry IN LISTS entries)
    string(FIND "${entry}" "=" equals)
    string(SUBSTRING "${entry}" 0 ${equals} name)
    math(EXPR equals "${equals} + 1")
    string(SUBSTRING "${entry}" ${equals} -1 value)
    set(ENV{${name}} "${value}")
endforeach()
unset(ENV{DISPLAY})

execute_process(COMMAND "${WINE64}" wineboot --init RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineboot --init in ${PREFIX} failed: ${status}")
endif()
execute_process(COMMAND "${WINESERVER}" -w RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineserver -w for ${PREFIX} failed: ${status}")
endif()
if(EXISTS "${server_record}")
    file(STRINGS "${server_record}" server_directory LIMIT_COUNT 1 REGEX "^wine-[A-Za-z0-9]+$")
    if(server_directory)
        file(REMOVE_RECURSE "/tmp/${server_directory}")
    endif()
    file(REMOVE "${server_record}")
endif()
