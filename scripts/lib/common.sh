# Sourced by the scripts: where the project and its builds live, and how to
# set up, configure and build them. Not a command of its own.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=${THREEPOINTS_BUILD_DIR:-$repo_root/build}
sanitize_build_dir=${THREEPOINTS_SANITIZE_BUILD_DIR:-$repo_root/build-sanitize}
sanitize_options=(-DTHREEPOINTS_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

# What a person runs: the program, the snapshot tool and the display probe.
run_targets=(threepoints snapshot display_reachable)

# setup [--test] [--bench] [--lint]: installs what those roles need. Skipped
# when THREEPOINTS_NO_SETUP is set, as the tests do that run the scripts.
setup() {
    [[ -n ${THREEPOINTS_NO_SETUP:-} ]] && return 0
    "$repo_root/scripts/setup" "$@"
}

# Runs a command with its output kept in a log that is shown only when the
# command fails.
quietly() {
    local log=$1
    shift
    mkdir -p "$(dirname "$log")"
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "failed: $* (log: $log)" >&2
        return 1
    fi
}

# configure DIR [CMake options...]: configures a build, through the command
# in cmake_wrapper when a caller sets one (emcmake, say). Under CI, compiler
# warnings are errors.
cmake_wrapper=()
configure() {
    local dir=$1
    shift
    local options=("$@")
    [[ -n ${CI:-} ]] && options+=(-DTHREEPOINTS_WERROR=ON)
    quietly "$dir/configure.log" "${cmake_wrapper[@]}" cmake -S "$repo_root" -B "$dir" \
        --log-level=WARNING "${options[@]}"
}

# configure_for_running DIR: a build that has the program and its tools. An
# existing build keeps its settings (a test build has them too); a new one is
# configured without the tests, which need more than running does.
configure_for_running() {
    if [[ -f $1/CMakeCache.txt ]]; then
        configure "$1"
    else
        configure "$1" -DBUILD_TESTING=OFF
    fi
}

# build DIR [TARGET...]: builds incrementally, everything or just the targets.
build() {
    local dir=$1
    shift
    local targets=()
    [[ $# -gt 0 ]] && targets=(--target "$@")
    quietly "$dir/build.log" cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
}

# The Windows cross build (GLUT's DLL, the program, the ZIP) and the native
# build that runs the Windows tests under Wine.
windows_build_dir=${THREEPOINTS_WINDOWS_BUILD_DIR:-$repo_root/build-windows}
windows_tests_build_dir=${THREEPOINTS_WINDOWS_TESTS_BUILD_DIR:-$repo_root/build-windows-tests}

# The program as a web page, built with Emscripten, and the native build that
# tests it in a browser.
web_build_dir=${THREEPOINTS_WEB_BUILD_DIR:-$repo_root/build-web}
web_tests_build_dir=${THREEPOINTS_WEB_TESTS_BUILD_DIR:-$repo_root/build-web-tests}
web_page=$web_build_dir/threepoints.html

# build_page: configures (through emcmake) and builds the page, incrementally,
# with Closure Compiler where scripts/setup --web installed it, and says which.
build_page() {
    source "$repo_root/scripts/lib/web_tools.sh"
    local cmake_wrapper=(emcmake) compiler
    compiler=$(closure_compiler)
    configure "$web_build_dir" -DTHREEPOINTS_CLOSURE_COMPILER="$compiler"
    build "$web_build_dir"
    if [[ -n $compiler ]]; then
        echo "page: built with Closure Compiler from npm ($compiler)" >&2
    else
        echo "page: built with Debian's packages alone, larger and slower to start" \
            "(scripts/setup --web installs Closure Compiler from npm)" >&2
    fi
}
