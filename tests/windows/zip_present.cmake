# Says at once, in one line, that the Windows ZIP under test is not built,
# rather than letting every Windows test fail on its absence:
#
#   cmake -DZIP=PATH -P zip_present.cmake
if(NOT EXISTS "${ZIP}")
    message(FATAL_ERROR "no Windows ZIP at ${ZIP}: build it first, with "
        "scripts/build-windows or cmake --build --preset windows")
endif()
