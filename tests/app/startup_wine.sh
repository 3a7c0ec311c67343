#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real crashreporter.exe under Wine, started with a table of argument counts after Qt's
# entry library has split its command line. Below six arguments the program ends with exit
# code 1 and leaves the report file alone; from six on, the dialog comes up on Xvfb, Escape
# closes it, the exit code is 0 and the report file is gone, while a file named ".dmp" (what
# a missing dump name would point at) stays.
#
#   startup_wine.sh WINE_RUN CRASHREPORTER_EXE
set -euo pipefail
if [ -z "${STARTUP_DISPLAY_READY:-}" ]; then
    exec env STARTUP_DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi
wine_run=$1
reporter=$2
. "$(dirname "$0")/../../scripts/window-lookup.sh"

"$wine_run" --settle # a session of other tests has no display
work=$(mktemp -d)
trap 'rm -rf "$work"; "$wine_run" --settle' EXIT
mkdir "$work/dumps"
touch "$work/dumps/.dmp"
all=("Orvane Studio" "4.2.1" "Windows 10" "fr" "Z:$work/dumps" "crash-1" "It froze" "1" "0")
failures=0
fail() { echo "FAIL: $count arguments: $*"; failures=$((failures + 1)); }

for count in 0 1 2 3 4 5 6 7 8 9; do
    touch "$work/dumps/crash-1.dmp"
    (cd "$work" && exec "$wine_run" --display "$reporter" "${all[@]:0:count}") &
    pid=$!
    if [ "$count" -ge 6 ]; then
        dialog=$(window 'Orvane crash reporter')
        if [ -n "$dialog" ]; then
            xdotool windowfocus --sync "$dialog" key Escape
        else
            fail "no dialog"
            kill "$pid"
        fi
    fi
    status=0
    wait "$pid" || status=$?
    expected_status=$((count < 6 ? 1 : 0))
    [ "$status" -eq "$expected_status" ] || fail "exit code $status, expected $expected_status"
    if [ "$count" -lt 6 ]; then
        [ -e "$work/dumps/crash-1.dmp" ] || fail "the report file was removed"
    else
        [ ! -e "$work/dumps/crash-1.dmp" ] || fail "the report file is still there"
    fi
    [ -e "$work/dumps/.dmp" ] || fail "the nameless .dmp was removed"
done
[ "$failures" -eq 0 ] && echo "PASS: exit code 1 below six arguments, 0 from six on, the report file removed only then"
exit $((failures > 0))
