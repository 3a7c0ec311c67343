#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real crashreporter.exe under Wine, started with a table of argument counts (Qt's own
# options not counted) after Qt's entry library has split its command line. Below six arguments the program ends with exit
# code 1 and leaves the report file alone; from six on, the dialog comes up on Xvfb, Escape
# closes it, the exit code is 0 and the report file is gone, while a file named ".dmp" (what
# a missing dump name would point at) stays.
#
#   startup_wine.sh WINE_RUN CRASHREPORTER_EXE
set -euo pipefail
if [ -z "${STARTUP_DISPLAY_READY:-}" ]; then
    exec env STARTUP_DISPLAY_READY=1 "$(dirname "$0")/../../scripts/with-display.sh" 1024x768x24 "$0" "$@"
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

# One row: its name, whether the dialog must come up, then the program's arguments.
row() {
    local name=$1 shows=$2 pid status expected dialog
    shift 2
    fail() { echo "FAIL: $name: $*"; failures=$((failures + 1)); }
    touch "$work/dumps/crash-1.dmp"
    (cd "$work" && exec "$wine_run" --display "$reporter" "$@") &
    pid=$!
    if [ "$shows" = yes ]; then
        dialog=$(dialog_window)
        if [ -n "$dialog" ]; then
            xdotool windowfocus --sync "$dialog" key Escape
        else
            fail "no dialog"
            kill "$pid"
        fi
    fi
    status=0
    wait "$pid" || status=$?
    expected=$([ "$shows" = yes ] && echo 0 || echo 1)
    [ "$status" -eq "$expected" ] || fail "exit code $status, expected $expected"
    if [ "$shows" = yes ]; then
        [ ! -e "$work/dumps/crash-1.dmp" ] || fail "the report file is still there"
    else
        [ -e "$work/dumps/crash-1.dmp" ] || fail "the report file was removed"
    fi
    [ -e "$work/dumps/.dmp" ] || fail "the nameless .dmp was removed"
}

for count in 0 1 2 3 4 5 6 7 8 9; do
    row "$count arguments" "$([ "$count" -ge 6 ] && echo yes || echo no)" "${all[@]:0:count}"
done
# Qt takes its own options out before the program counts.
row "five and a Qt option" no "${all[@]:0:3}" -style fusion "${all[@]:3:2}"
row "six and a Qt option" yes "${all[@]:0:3}" -style fusion "${all[@]:3:3}"
[ "$failures" -eq 0 ] && echo "PASS: exit code 1 below six arguments, 0 from six on, the report file removed only then; Qt's options not counted"
exit $((failures > 0))
