#!/usr/bin/env bash
# Uses the crash dialog the way a person would, on the X display in $DISPLAY: types an e-mail
# address and a description, presses Upload, answers the reply box and closes the dialog.
# Screenshots of the filled dialog and of the reply go to SCREENSHOT_DIR. COMMAND is the
# reporter itself or a host that starts it; the script exits with COMMAND's exit code.
#
#   drive-dialog.sh SCREENSHOT_DIR COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SCREENSHOT_DIR COMMAND [ARGUMENT...]" >&2; exit 2; }
shots=$1
shift
mkdir -p "$shots"

"$@" &
reporter=$!
trap 'kill "$reporter" 2>/dev/null || true' EXIT

. "$(dirname "$0")/window-lookup.sh"

dialog=$(window 'Orvane crash reporter')
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool key Tab # from the report file path to the e-mail field
xdotool type --delay 10 'jane.doe@example.org'
xdotool key Tab # into the description
xdotool type --delay 10 'I was exporting the scene to PNG.'
xdotool key Return
xdotool type --delay 10 'The program closed while the progress bar was at 80%.'
sleep 0.3
screenshot "$shots/1-dialog.png"
# Back to the e-mail field, where Enter presses the default button, Upload.
xdotool key shift+Tab Return

reply=$(window 'Report upload')
sleep 0.3
screenshot "$shots/2-reply.png"
xdotool windowfocus --sync "$reply" key Return
sleep 0.3
xdotool windowfocus --sync "$dialog" key Escape

trap - EXIT
status=0
wait "$reporter" || status=$?
exit "$status"
