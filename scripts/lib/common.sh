# Sourced by the scripts: where the project and its builds live, and how to
# configure and build them. Not a command of its own.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=${THREEPOINTS_BUILD_DIR:-$repo_root/build}
sanitize_build_dir=${THREEPOINTS_SANITIZE_BUILD_DIR:-$repo_root/build-sanitize}
sanitize_options=(-DTHREEPOINTS_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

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

# configure DIR [CMake options...]: configures a build with tests. Under CI,
# compiler warnings are errors.
configure() {
    local dir=$1
    shift
    local options=(-DBUILD_TESTING=ON "$@")
    [[ -n ${CI:-} ]] && options+=(-DTHREEPOINTS_WERROR=ON)
    quietly "$dir/configure.log" cmake -S "$repo_root" -B "$dir" --log-level=WARNING "${options[@]}"
}

# configure_and_build DIR [CMake options...]: configures, then builds
# incrementally.
configure_and_build() {
    configure "$@"
    quietly "$1/build.log" cmake --build "$1" --parallel "$jobs"
}
