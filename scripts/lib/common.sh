# shellcheck shell=bash
# shellcheck disable=SC2034 # the variables are for the scripts that source this
# Sourced by the scripts that build: where the project and its build trees
# live, and how to set up, configure and build them. Not a command of its own.

# shellcheck source=usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

# The packages' times are the commit's, so that a commit builds to the same
# bytes anywhere (docs/packaging.md); a SOURCE_DATE_EPOCH given is kept.
# Without git (a tarball), the tools' own behaviour: the clock.
if [[ -z ${SOURCE_DATE_EPOCH:-} && -e $repo_root/.git ]] &&
    SOURCE_DATE_EPOCH=$(git -C "$repo_root" log -1 --format=%ct 2>/dev/null); then
    export SOURCE_DATE_EPOCH
fi

# One build tree a purpose, so that no script's options stay behind in
# another's tree. Each is configured with every option it relies on, every
# time (tree_options first, then its own; a later -D wins).
#
# THREEPOINTS_BUILD_DIR names a tree for run, snapshot and icons. One that is
# configured already belongs to someone else (the tests hand over theirs):
# the scripts build their targets there and leave its settings alone.
build_dir=${THREEPOINTS_BUILD_DIR:-$repo_root/build}
tests_build_dir=${THREEPOINTS_TESTS_BUILD_DIR:-$repo_root/build-tests}
sanitize_build_dir=${THREEPOINTS_SANITIZE_BUILD_DIR:-$repo_root/build-sanitize}
bench_build_dir=${THREEPOINTS_BENCH_BUILD_DIR:-$repo_root/build-bench}
lint_build_dir=${THREEPOINTS_LINT_BUILD_DIR:-$repo_root/build-lint}
# The Windows cross build (GLUT's DLL, the program, the ZIP) and the native
# build that runs the Windows tests under Wine.
windows_build_dir=${THREEPOINTS_WINDOWS_BUILD_DIR:-$repo_root/build-windows}
windows_tests_build_dir=${THREEPOINTS_WINDOWS_TESTS_BUILD_DIR:-$repo_root/build-windows-tests}
# windows_zip: the path of the ZIP that the Windows build makes.
windows_zip() {
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_build_dir/CMakeCache.txt")
    echo "$windows_build_dir/threepoints-$version-win64.zip"
}
# The program as a web page, built with Emscripten, and the native build that
# tests it in a browser.
web_build_dir=${THREEPOINTS_WEB_BUILD_DIR:-$repo_root/build-web}
web_tests_build_dir=${THREEPOINTS_WEB_TESTS_BUILD_DIR:-$repo_root/build-web-tests}
web_page=$web_build_dir/threepoints.html

# The project's own options at their defaults. Under CI, compiler warnings
# are errors.
tree_options=(-DCMAKE_BUILD_TYPE=Release -DTHREEPOINTS_HARDEN=ON -DTHREEPOINTS_SANITIZE=OFF
    -DBUILD_TESTING=OFF -DTHREEPOINTS_BENCHMARKS=OFF -DTHREEPOINTS_WERROR="$([[ -n ${CI:-} ]] && echo ON || echo OFF)")
# What each tree is for.
run_options=(-DTHREEPOINTS_TOOLS=ON)
tests_options=(-DTHREEPOINTS_TOOLS=ON -DBUILD_TESTING=ON -DTHREEPOINTS_WINDOWS_ZIP=
    -DTHREEPOINTS_WEB_PAGE=)
sanitize_options=("${tests_options[@]}" -DTHREEPOINTS_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
bench_options=(-DTHREEPOINTS_TOOLS=ON -DTHREEPOINTS_BENCHMARKS=ON)
web_tests_options=("${tests_options[@]}" -DTHREEPOINTS_WEB_PAGE="$web_page")

# What a person runs: the program, the snapshot tool and the display probe.
run_targets=(threepoints snapshot display_reachable)

# setup [ROLE...]: installs what those roles need. Skipped when
# THREEPOINTS_NO_SETUP is set, as the tests do that run the scripts.
setup() {
    [[ -n ${THREEPOINTS_NO_SETUP:-} ]] && return 0
    "$repo_root/scripts/setup" "$@"
}

# quietly LOG COMMAND...: runs a command with its output kept in LOG, which
# is shown only when the command fails.
quietly() {
    local log=$1
    shift
    mkdir -p "$(dirname "$log")"
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        warn "failed: $* (log: $log)"
        return 1
    fi
}

# configure DIR [CMake options...]: configures a tree with tree_options and
# then the options given, through the command in cmake_wrapper when a caller
# sets one (emcmake, say). The log is DIR/configure.log.
cmake_wrapper=()
configure() {
    local dir=$1
    shift
    need_tool cmake cmake
    quietly "$dir/configure.log" "${cmake_wrapper[@]}" cmake -S "$repo_root" -B "$dir" \
        --log-level=WARNING "${tree_options[@]}" "$@"
}

# build DIR [TARGET...]: builds incrementally, everything or just the targets.
# The log is DIR/build.log.
build() {
    local dir=$1
    shift
    local targets=()
    [[ $# -gt 0 ]] && targets=(--target "$@")
    quietly "$dir/build.log" cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
}

# with_build_lock DIR COMMAND...: runs the command while it holds DIR's lock,
# so that scripts started at once in one checkout (a class running
# scripts/snapshot in a loop) configure and build a tree one at a time.
with_build_lock() {
    local dir=$1
    shift
    mkdir -p "$dir"
    (
        flock 9
        "$@"
    ) 9>"$dir/.build.lock"
}

# build_for_running: the program and its tools in build_dir (see above).
build_for_running() {
    with_build_lock "$build_dir" configure_and_build_for_running
}
configure_and_build_for_running() {
    if [[ -z ${THREEPOINTS_BUILD_DIR:-} || ! -f $build_dir/CMakeCache.txt ]]; then
        configure "$build_dir" "${run_options[@]}"
    fi
    build "$build_dir" "${run_targets[@]}"
}

# build_page: configures (through emcmake) and builds the page, incrementally,
# with Closure Compiler where scripts/setup --web installed it, and says which.
build_page() {
    need_tool emcmake emscripten --web
    source "$repo_root/scripts/lib/web_tools.sh"
    local cmake_wrapper=(emcmake) compiler
    compiler=$(closure_compiler)
    configure "$web_build_dir" -DTHREEPOINTS_CLOSURE_COMPILER="$compiler"
    build "$web_build_dir"
    if [[ -n $compiler ]]; then
        warn "the page is built with Closure Compiler from npm ($compiler)"
    else
        warn "the page is built with Debian's packages alone, larger and slower to start" \
            "(scripts/setup --web installs Closure Compiler from npm)"
    fi
}
