# shellcheck shell=bash
# shellcheck disable=SC2034 # the variables are for the scripts that source this
# Sourced by the scripts that build: where the project and its build trees
# live, and how to set up, configure and build them. Not a command of its own.

# shellcheck source=usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2) # the processors this process may use

# The packages' times are the commit's, so that a commit builds to the same
# bytes anywhere (docs/packaging.md); a SOURCE_DATE_EPOCH given is kept.
# Without git (a tarball), the date of the newest release in CHANGELOG.md, at
# midnight UTC, as Debian's tools take a package's time from its changelog.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    if [[ -e $repo_root/.git ]] && command -v git >/dev/null 2>&1 &&
        SOURCE_DATE_EPOCH=$(git -C "$repo_root" log -1 --format=%ct 2>/dev/null) &&
        [[ -n $SOURCE_DATE_EPOCH ]]; then
        export SOURCE_DATE_EPOCH
    elif release_date=$(sed -n 's/^## [^ ]* - \([0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\)$/\1/p' \
        "$repo_root/CHANGELOG.md" 2>/dev/null | head -n 1) && [[ -n $release_date ]] &&
        SOURCE_DATE_EPOCH=$(date -u -d "$release_date" +%s 2>/dev/null); then
        export SOURCE_DATE_EPOCH
    else
        unset SOURCE_DATE_EPOCH
    fi
fi

# One build tree for each purpose, so that no script's options stay behind in
# another's tree. Each is a preset of CMakePresets.json, which holds every
# option it relies on and its place; the scripts configure through the
# preset every time, in the place given here (-B), with a few values that
# only a call knows (a later -D wins).
#
# THREEPOINTS_BUILD_DIR names a tree for run, snapshot and icons, and its
# kin below the others. A tree named so that is configured already belongs
# to someone else (the tests hand over theirs): the scripts build their
# targets there and leave its settings alone (configure_tree).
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
# The native build that runs the tests under the desktops of scripts/setup
# --desktops.
desktops_tests_build_dir=${THREEPOINTS_DESKTOPS_TESTS_BUILD_DIR:-$repo_root/build-desktops-tests}

# What every call adds to its preset: under CI, compiler warnings are errors.
tree_options=(-DTHREEPOINTS_WERROR="$([[ -n ${CI:-} ]] && echo ON || echo OFF)")

# What a person runs: the program, the snapshot tool, the display probe, and
# the manual page, so that cmake --install finds all it installs (the run
# preset's build targets are the same).
run_targets=(threepoints snapshot display_reachable manual)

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

# configure PRESET DIR [CMake options...]: configures the tree DIR with the
# preset of that name, tree_options and then the options given. The log is
# DIR/configure.log.
configure() {
    local preset=$1 dir=$2
    shift 2
    need_tool cmake cmake
    quietly "$dir/configure.log" cmake -S "$repo_root" --preset "$preset" -B "$dir" \
        --log-level=WARNING "${tree_options[@]}" "$@"
}

# configure_tree PRESET DIR VARIABLE [CMake options...]: configures DIR as
# configure does, unless VARIABLE (its THREEPOINTS_..._BUILD_DIR) named it
# and it is configured already, when it is someone else's (above).
configure_tree() {
    local preset=$1 dir=$2 variable=$3
    shift 3
    if [[ -z ${!variable:-} || ! -f $dir/CMakeCache.txt ]]; then
        configure "$preset" "$dir" "$@"
    fi
}

# suite_tree MODE: the tree of the suite's MODE, where scripts/test and
# scripts/fuzz run it: sets preset, dir and variable (its
# THREEPOINTS_..._BUILD_DIR) for native (the tests preset, build-tests/),
# sanitize, windows (windows-tests), web (web-tests) and desktops
# (desktops-tests).
suite_tree() {
    case $1 in
    native) preset=tests dir=$tests_build_dir variable=THREEPOINTS_TESTS_BUILD_DIR ;;
    sanitize) preset=sanitize dir=$sanitize_build_dir variable=THREEPOINTS_SANITIZE_BUILD_DIR ;;
    windows)
        preset=windows-tests dir=$windows_tests_build_dir
        variable=THREEPOINTS_WINDOWS_TESTS_BUILD_DIR
        ;;
    web) preset=web-tests dir=$web_tests_build_dir variable=THREEPOINTS_WEB_TESTS_BUILD_DIR ;;
    desktops)
        preset=desktops-tests dir=$desktops_tests_build_dir
        variable=THREEPOINTS_DESKTOPS_TESTS_BUILD_DIR
        ;;
    *) die "no suite tree for '$1'" ;;
    esac
}

# show_progress LOG WHAT: copies its input into LOG and, once the build
# compiles or links anything, shows how far it is from CMake's own
# percentages, so that a long first build cannot be taken for a hang: one
# line that updates at a terminal, a line at each quarter elsewhere (a CI
# log). An up-to-date build shows nothing.
show_progress() {
    local log=$1 what=$2 line percent shown=-1 working=
    local at_terminal=
    [[ -t 2 ]] && at_terminal=1
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        [[ $line == *" Building "* || $line == *" Linking "* ]] && working=1
        [[ -n $working && $line =~ ^\[\ *([0-9]+)%\] ]] || continue
        percent=${BASH_REMATCH[1]}
        if [[ -n $at_terminal ]]; then
            ((percent == shown)) || printf '\r%s: %s: %3d%%' "$script_name" "$what" "$percent" >&2
        elif ((percent / 25 > shown / 25)); then
            warn "$what: $percent%"
        fi
        shown=$percent
    done
    if [[ -n $at_terminal && $shown -ge 0 ]]; then
        printf '\n' >&2
    fi
}

# build DIR [TARGET...]: builds incrementally, everything or just the
# targets, one after the other, since CMake counts each target's percentages
# from 0; each shows its progress. The log is DIR/build.log.
build() {
    local dir=$1
    shift
    local log=$dir/build.log where=${dir#"$repo_root"/} target
    mkdir -p "$dir"
    : >"$log"
    if [[ $# -eq 0 ]]; then
        set -- all
    fi
    for target in "$@"; do
        if ! cmake --build "$dir" --parallel "$jobs" --target "$target" 2>&1 |
            show_progress "$log" "building ${target/#all/everything} in $where"; then
            cat "$log" >&2
            warn "failed: cmake --build $dir --target $target (log: $log)"
            return 1
        fi
    done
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
    configure_tree run "$build_dir" THREEPOINTS_BUILD_DIR
    build "$build_dir" "${run_targets[@]}"
}

# build_page: configures and builds the page (with Emscripten's toolchain,
# which the preset names), incrementally, with Closure Compiler where
# scripts/setup --web installed it, and says which.
build_page() {
    need_tool emcmake emscripten --web
    source "$repo_root/scripts/lib/web_tools.sh"
    local compiler
    compiler=$(closure_compiler)
    configure web "$web_build_dir" -DTHREEPOINTS_CLOSURE_COMPILER="$compiler"
    build "$web_build_dir"
    if [[ -n $compiler ]]; then
        warn "the page is built with Closure Compiler from npm ($compiler)"
    else
        warn "the page is built with Debian's packages alone, larger and slower to start" \
            "(scripts/setup --web installs Closure Compiler from npm)"
    fi
}
