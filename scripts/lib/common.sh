# Sourced by the scripts: where the project and its build live, and how to
# build it. Not a command of its own.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=${THREEPOINTS_BUILD_DIR:-$repo_root/build}
jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

# Configures (with any extra CMake options given) and builds incrementally.
# The build's output is shown only when it fails. Under CI, warnings are errors.
configure_and_build() {
    local options=("$@")
    [[ -n ${CI:-} ]] && options+=(-DTHREEPOINTS_WERROR=ON)
    local log="$build_dir/build.log"
    mkdir -p "$build_dir"
    if ! { cmake -S "$repo_root" -B "$build_dir" --log-level=WARNING "${options[@]}" &&
        cmake --build "$build_dir" --parallel "$jobs"; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "build failed (log: $log)" >&2
        return 1
    fi
}
