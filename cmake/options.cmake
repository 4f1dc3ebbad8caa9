# Every option of the build, declared here and nowhere else; included once,
# by the top-level CMakeLists.txt. The presets' "defaults" (CMakePresets.json)
# set each option from here down to the time scale in every tree the scripts
# make, so that no tree keeps another tree's settings; the others are set by
# the presets or the scripts that need them.

option(THREEPOINTS_WERROR "Treat compiler warnings as errors" OFF)
option(THREEPOINTS_HARDEN "Harden optimised builds as Debian hardens its packages" ON)
option(THREEPOINTS_SANITIZE
    "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# The snapshot tool and the display probe drive an X server. AUTO builds them
# where the program runs on X and their libraries are there, and says what
# they need where they are not; ON insists on them.
set(THREEPOINTS_TOOLS AUTO CACHE STRING
    "Build the snapshot tool and the display probe: AUTO, ON or OFF")
set_property(CACHE THREEPOINTS_TOOLS PROPERTY STRINGS AUTO ON OFF)

# The benchmarks need Google Benchmark and nlohmann-json.
option(THREEPOINTS_BENCHMARKS "Build the benchmarks" OFF)

# One time scale for every wait and every test's timeout: a slow machine or a
# sanitizer build sets it above 1. The presets take it from the environment
# variable of the same name, which the waits of a program run by hand read.
set(THREEPOINTS_TIME_SCALE "" CACHE STRING
    "Multiplies every wait's budget and every test's timeout (empty: 1)")

# The test sets that only some trees build (scripts/test --desktops, --windows
# and --web each configure a tree of their own with them).
option(THREEPOINTS_DESKTOP_TESTS "The tests under the desktops of scripts/setup --desktops" OFF)
set(THREEPOINTS_WINDOWS_ZIP "" CACHE FILEPATH "The Windows ZIP for the Windows tests")
set(THREEPOINTS_WEB_PAGE "" CACHE FILEPATH
    "The single-file page that scripts/build-web makes, to be tested")
set(THREEPOINTS_LIGHTHOUSE "" CACHE FILEPATH "Lighthouse's command, for the web tests")

# The web page that the benchmarks time (scripts/bench gives it).
set(THREEPOINTS_BENCH_WEB_PAGE "" CACHE FILEPATH
    "The single-file page that scripts/build-web makes, to be timed")

# Closure Compiler for the web page, in a release that Debian's Emscripten
# works with (Debian's own is too old for it); scripts/setup --web installs it
# from npm into the project's build folders. Without it the page is built all
# the same, larger.
set(THREEPOINTS_CLOSURE_COMPILER "" CACHE FILEPATH
    "google-closure-compiler for the page's JavaScript (empty: none, a larger page)")
