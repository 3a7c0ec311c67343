# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that build a dependency for Windows once into a cache folder outside
# the work tree. CRASHREPORTER_CACHE (default ~/.cache or XDG_CACHE_HOME) is where the cache
# lives; JOBS (default: every core) limits the parallel jobs.

# cached_build_begin LABEL FOLDER ARGUMENTS...: sets prefix (the cache folder FOLDER) and
# stamp. With "--where" among the script's ARGUMENTS it prints the folder and exits; when the
# folder is complete (and holds cached_build_also, a path inside it, when that is set) it
# prints it and exits. Otherwise it installs what is missing and sets jobs and work, a scratch
# folder removed on exit; a script that finds the stamp then only adds what was missing.
cached_build_begin() {
    local label=$1 folder=$2
    shift 2
    cache_root=${CRASHREPORTER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}}/crashreporter
    prefix=$cache_root/$folder
    stamp=$prefix/.complete
    [ "${1:-}" = --where ] && { echo "$prefix"; exit 0; }
    if [ -f "$stamp" ] && [ -e "$prefix/${cached_build_also:-.}" ]; then
        echo "$label is ready ($(cat "$stamp"))" >&2
        echo "$prefix"
        exit 0
    fi
    scripts/install-deps.sh
    # shellcheck disable=SC2034 # jobs is for the script that sourced this one
    jobs=${JOBS:-$(nproc)}
    mkdir -p "$cache_root"
    work=$(mktemp -d "$cache_root/.$folder.XXXXXX")
    trap 'rm -rf "$work"' EXIT
}

# cached_build_finish BUILT TEXT: moves the whole folder BUILT into place as the cache folder
# and writes the stamp, with TEXT, last, so that a failed or interrupted build never looks
# like a finished one; prints the folder.
cached_build_finish() {
    rm -rf "$prefix"
    mv "$1" "$prefix"
    echo "$2" >"$stamp"
    echo "$prefix"
}
