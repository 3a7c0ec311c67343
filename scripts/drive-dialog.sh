#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Uses the crash dialog the way a person would, on the X display in $DISPLAY: types an e-mail
# address and a description, presses Upload, answers the reply box and closes the dialog, with
# the keyboard alone.
# Screenshots of the filled dialog and of the reply go to SCREENSHOT_DIR. COMMAND is the
# reporter itself or a host that starts it; the script exits with COMMAND's exit code.
#
#   drive-dialog.sh SCREENSHOT_DIR COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SCREENSHOT_DIR COMMAND [ARGUMENT...]" >&2; exit 2; }
shots=$1
shift
mkdir -p "$shots"
grabs=$(mktemp -d)

"$@" &
reporter=$!
trap 'kill "$reporter" 2>/dev/null || true; rm -rf "$grabs"' EXIT

. "$(dirname "$0")/window-lookup.sh"

fail() { echo "drive-dialog: $*" >&2; exit 1; }

# How many pixels differ between two pictures of a window.
pixels_apart() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# A blinking text cursor is the only change a window shows by itself.
cursor_pixels=80

# Waits up to 20 s until the picture of window $1 is drawn and holds still (two grabs in a
# row differ by the text cursor at most) and, when $2 names an earlier picture, differs from
# it by more than the cursor: what was typed has been drawn. The picture is left in $grabs/$3.png.
settled() {
    local window=$1 before=$2 name=$3 previous="$grabs/previous.png" current="$grabs/current.png"
    local deadline=$((SECONDS + 20))
    import -window "$window" "$previous"
    while [ "$SECONDS" -lt "$deadline" ]; do
        import -window "$window" "$current"
        # A window not drawn yet is one flat colour.
        if [ "$(identify -format %k "$current")" -gt 2 ] &&
            [ "$(pixels_apart "$previous" "$current")" -le "$cursor_pixels" ] &&
            { [ -z "$before" ] || [ "$(pixels_apart "$before" "$current")" -gt "$cursor_pixels" ]; }; then
            mv "$current" "$grabs/$name.png"
            return 0
        fi
        mv "$current" "$previous"
    done
    fail "the window $window did not show what was expected in 20 s"
}

# Waits up to 20 s until no visible window has exactly that title.
gone() {
    local deadline=$((SECONDS + 20))
    while xdotool search --onlyvisible --name "$(title_pattern "$1")" >/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the window '$1' is still open"
        sleep 0.05 # between looks, not a wait for the event
    done
}

dialog=$(dialog_window)
[ -n "$dialog" ] || fail "no crash dialog appeared"
xdotool windowfocus --sync "$dialog"
settled "$dialog" "" empty
# The focus starts in the e-mail field, so the address is typed from the first key.
xdotool type --delay 10 'jane.doe@example.org'
settled "$dialog" "$grabs/empty.png" address
xdotool key Tab # into the description
xdotool type --delay 10 'I was exporting the scene to PNG.'
xdotool key Return
xdotool type --delay 10 'The program closed while the progress bar was at 80%.'
settled "$dialog" "$grabs/address.png" filled
screenshot "$shots/1-dialog.png"
# Out of the description, as Tab never types a tab character there, to Upload.
xdotool key Tab space

reply=$(window 'Report upload')
[ -n "$reply" ] || fail "no reply box appeared"
settled "$reply" "" reply
screenshot "$shots/2-reply.png"
xdotool windowfocus --sync "$reply" key Return
gone 'Report upload'
xdotool windowfocus --sync "$dialog" key Escape

trap 'rm -rf "$grabs"' EXIT
status=0
wait "$reporter" || status=$?
exit "$status"
