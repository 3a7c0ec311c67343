#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program of a build whose upload blocks the dialog, under Wine on Xvfb: Upload is
# pressed by the keyboard, and while a slow receiver takes the report, keys that would answer
# a box are typed at the frozen window. Windows keeps them in the program's message queue;
# the reply box must still be there once the upload has ended, not be dismissed by them. Runs
# on the X display in $DISPLAY.
#
#   typed_during_upload_wine.sh WINE_RUN CRASHREPORTER_EXE
set -euo pipefail
wine_run=$1
reporter=$2
here=$(dirname "$0")
work=$(mktemp -d)
receiver=
cleanup() {
    if [ -n "$receiver" ]; then kill "$receiver" 2>/dev/null || true; fi
    rm -rf "$work"
    "$wine_run" --settle
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$wine_run" --settle # a session of other tests has no display

mkdir -p "$work/dumps" "$work/flags"
# About eight seconds at the receiver's pace.
head -c $((2 * 1024 * 1024)) /dev/urandom >"$work/dumps/typed.dmp"
/usr/bin/python3 -u "$here/slow_receiver.py" 8080 "$work/flags" >"$work/receiver.log" 2>&1 &
receiver=$!
grep -q -m1 listening < <(timeout 30 tail -n +1 -f --pid="$receiver" "$work/receiver.log") ||
    fail "the receiver did not start: $(cat "$work/receiver.log")"

# Waits up to 60 s for the receiver's flag.
until_flag() {
    for _ in $(seq 600); do
        [ ! -e "$work/flags/$1" ] || return 0
        sleep 0.1 # between looks, not a wait for the event
    done
    return 1
}

. "$(dirname "$0")/../../scripts/window-lookup.sh"
"$wine_run" --display "$reporter" "Orvane Studio" 2.4.1 "Windows 10" en "Z:$work/dumps" \
    typed "" 1 2>"$work/reporter.log" &
program=$!
dialog=$(window 'Orvane crash reporter')
[ -n "$dialog" ] || fail "the dialog did not appear"
xdotool windowfocus --sync "$dialog"
# From the e-mail box: the description, then Upload, pressed with Space.
xdotool key --delay 60 Tab Tab space
until_flag started || fail "the upload did not start: $(cat "$work/receiver.log")"
# Typed at the frozen window: each would answer the reply box, Escape would end the dialog.
xdotool key --delay 100 Return space Escape
[ ! -e "$work/flags/answered" ] || fail "the upload ended before the keys were typed"
until_flag answered || fail "the receiver did not answer: $(cat "$work/receiver.log")"
# The box comes once the answer is read; whatever the queued keys do, they do at once.
reply=$(window 'Report upload')
[ -n "$reply" ] || fail "no reply box after the upload: $(cat "$work/reporter.log")"
sleep 2 # the time the queued keys had to dismiss it
[ -n "$(xdotool search --onlyvisible --name '^Report upload$' 2>/dev/null)" ] ||
    fail "the keys typed during the upload dismissed the reply box"
xdotool search --onlyvisible --name '^Orvane crash reporter$' >/dev/null ||
    fail "the keys typed during the upload ended the dialog"
xdotool windowfocus --sync "$reply" key Return
xdotool windowfocus --sync "$dialog" key Escape
wait "$program"
echo "PASS: the reply box outlived the keys typed during the upload"
