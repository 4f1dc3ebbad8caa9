# shellcheck shell=bash
# Sourced first by every script: the script's name at the start of every
# message, its --help read from its own header comment (the comment after the
# #! line), and the exits for misuse (2) and for a missing tool (1). Not a
# command of its own.

script_name=$(basename "$0")

# Prints the header comment: what the script does and its options.
usage() {
    awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"
}

# The header's synopsis: the lines that show a command line, with their
# continuation lines (indented further, starting with "[").
synopsis() {
    usage | awk '/^  scripts\// { print; going = 1; next } going && /^    +\[/ { print; next } { going = 0 }'
}

# handle_help ARGUMENTS...: prints the usage and exits 0 when -h or --help is
# among the arguments (before a "--", after which they are someone else's).
handle_help() {
    local argument
    for argument in "$@"; do
        [[ $argument == -- ]] && return 0
        if [[ $argument == -h || $argument == --help ]]; then
            usage
            exit 0
        fi
    done
}

say() { echo "$script_name: $*"; }
warn() { echo "$script_name: $*" >&2; }
die() {
    warn "$@"
    exit 1
}

# usage_lines: what a misuse shows after what is wrong: the synopsis, and
# where to read more.
usage_lines() {
    echo "usage:"
    synopsis
    echo "(scripts/$script_name --help says more)"
}

# misuse WHAT: says what is wrong with the command line, shows the synopsis
# and exits 2.
misuse() {
    {
        echo "$script_name: $*"
        usage_lines
    } >&2
    exit 2
}

# hand_usage_on: for a script that hands its arguments on to a tool of its
# own name (snapshot, fuzz, bench), which then finds what is wrong with them:
# the tool shows the script's usage, not its own (command_line/command_line.h),
# so that a misuse reads as the script's.
hand_usage_on() {
    THREEPOINTS_USAGE=$(usage_lines)
    export THREEPOINTS_USAGE
}

# need_tool TOOL PACKAGE [SETUP_OPTION]: exits naming TOOL when it is not on
# PATH, with the Debian package that has it and the setup role that installs it.
need_tool() {
    command -v "$1" >/dev/null 2>&1 && return 0
    die "needs '$1', which is not installed (Debian package $2; scripts/setup${3:+ $3} installs it)"
}
