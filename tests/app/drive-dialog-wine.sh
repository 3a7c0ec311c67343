#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Uses the Windows crash dialog under Wine the way a person would, on the X display in
# $DISPLAY with the keyboard alone: types an e-mail address and a description, Tabs to Upload
# and presses it with Space, answers the reply box and closes the dialog. Under Wine without a
# window manager xdotool loses keys typed faster than about one in 40 ms, so every key goes
# slowly. Screenshots of the filled dialog and of the reply go to SCREENSHOT_DIR. Exits with
# the reporter's own exit code.
#
#   drive-dialog-wine.sh SCREENSHOT_DIR PROGRAM [ARGUMENT...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SCREENSHOT_DIR PROGRAM [ARGUMENT...]" >&2; exit 2; }
shots=$1
shift
mkdir -p "$shots"

"$@" &
reporter=$!
trap 'kill "$reporter" 2>/dev/null || true' EXIT

type_slowly() { xdotool type --delay 60 "$1"; }
press() { xdotool key --delay 60 "$1"; sleep 0.06; }
# Waits up to 10 s until the window is no longer shown.
gone() {
    for _ in $(seq 200); do
        xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
        sleep 0.05
    done
    return 1
}

. "$(dirname "$0")/../../scripts/window-lookup.sh"

dialog=$(dialog_window)
[ -n "$dialog" ] || { echo "drive-dialog-wine: the dialog did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$dialog"
# The focus starts in the e-mail field, so the address is typed from the first key.
type_slowly 'jane.doe@example.org'
press Tab # into the description
type_slowly 'The scene export froze.'
sleep 0.5
screenshot "$shots/1-dialog.png"
press Tab # out of the description, to Upload
press space

reply=$(window 'Report upload')
[ -n "$reply" ] || { echo "drive-dialog-wine: no reply box" >&2; exit 1; }
sleep 0.5
screenshot "$shots/2-reply.png"
xdotool windowfocus --sync "$reply" key Return
gone "$reply" || { echo "drive-dialog-wine: the reply box stayed" >&2; exit 1; }
xdotool windowfocus --sync "$dialog" key Escape

trap - EXIT
status=0
wait "$reporter" || status=$?
exit "$status"
