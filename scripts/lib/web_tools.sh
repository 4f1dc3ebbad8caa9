#!/usr/bin/env bash
# The web page's tools from npm, at the versions pinned in web/package.json
# and web/package-lock.json, installed into the project's build folders
# (build-web-tools/), never into the system: Closure Compiler, which builds
# the page smaller; Lighthouse, which the web tests run on it; and
# puppeteer-core, through which the web tests and the web benchmark drive
# Chromium (browser/chromium.js loads it from here). Run, it installs them
# unless they are there at those versions already (scripts/setup --web runs
# it); sourced, it says where they are. Without them, or where npm cannot
# fetch them, the page is built with Debian's packages alone, larger, and the
# web tests and the web benchmark say that puppeteer-core is missing.
#
#   scripts/lib/web_tools.sh

web_tools_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
web_tools_dir=${THREEPOINTS_WEB_TOOLS_DIR:-$web_tools_repo/build-web-tools}

# closure_compiler: prints the installed Closure Compiler, or nothing.
closure_compiler() {
    local compiler=$web_tools_dir/node_modules/.bin/google-closure-compiler
    if [[ -x $compiler ]] && cmp -s "$web_tools_repo/web/package-lock.json" "$web_tools_dir/package-lock.json"; then
        echo "$compiler"
    fi
}

# lighthouse: prints the installed Lighthouse command, or nothing.
lighthouse() {
    local command=$web_tools_dir/node_modules/.bin/lighthouse
    if [[ -x $command ]] && cmp -s "$web_tools_repo/web/package-lock.json" "$web_tools_dir/package-lock.json"; then
        echo "$command"
    fi
}

# puppeteer_core: prints the installed puppeteer-core's folder, or nothing.
puppeteer_core() {
    local module=$web_tools_dir/node_modules/puppeteer-core
    if [[ -f $module/package.json ]] && cmp -s "$web_tools_repo/web/package-lock.json" "$web_tools_dir/package-lock.json"; then
        echo "$module"
    fi
}

install_web_tools() {
    [[ -n $(closure_compiler) && -n $(lighthouse) && -n $(puppeteer_core) ]] && return 0
    if ! command -v npm >/dev/null 2>&1; then
        echo "web_tools: no npm (Debian: npm); the page will be built without Closure Compiler, larger," \
            "and the web tests and the web benchmark will lack Lighthouse and puppeteer-core" >&2
        return 0
    fi
    echo "web_tools: installing Closure Compiler, Lighthouse and puppeteer-core from npm into $web_tools_dir" >&2
    mkdir -p "$web_tools_dir"
    cp "$web_tools_repo/web/package.json" "$web_tools_repo/web/package-lock.json" "$web_tools_dir/"
    local log=$web_tools_dir/npm.log
    if ! (cd "$web_tools_dir" && npm ci --no-audit --no-fund --loglevel=error) >"$log" 2>&1 ||
        ! "$web_tools_dir/node_modules/.bin/google-closure-compiler" --version >>"$log" 2>&1 ||
        ! "$web_tools_dir/node_modules/.bin/lighthouse" --version >>"$log" 2>&1 ||
        ! (cd "$web_tools_dir" && node -e "require('puppeteer-core')") >>"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$web_tools_dir/package-lock.json" # not installed, so not at that version
        echo "web_tools: npm could not install Closure Compiler, Lighthouse and puppeteer-core; the page" \
            "will be built without the first, larger, and the web tests and the web benchmark will lack" \
            "the other two" >&2
    fi
    return 0
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    install_web_tools
fi
