#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole program as a user runs it: the real crashreporter under Xvfb, driven with xdotool,
# uploads to the real crashcollector on the built-in report URL's port, and deletes the dump.
#
#   upload_e2e.sh CRASHREPORTER CRASHCOLLECTOR DRIVE_DIALOG_SCRIPT
set -euo pipefail
reporter=$1
collector=$2
drive=$3

. "$(dirname "$0")/../support/receiver-run.sh"

mkdir -p "$work/dumps" "$work/home"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
unset QT_QPA_PLATFORM
head -c 200000 /dev/urandom >"$work/expected.dmp"
cp "$work/expected.dmp" "$work/dumps/e2e.dmp"

start_receiver "$collector"

status=0
(cd "$work" && "$(dirname "$0")/../../scripts/with-display.sh" 1024x768x24 \
    "$drive" "$work/shots" "$reporter" "Orvane Studio" "2.4.1" "Linux" "en" "$work/dumps" e2e "" 1) ||
    status=$?
[ "$status" -eq 0 ] || fail "the reporter exited with $status"

check_stored_report $'jane.doe@example.org\nI was exporting the scene to PNG.\nThe program closed while the progress bar was at 80%.' \
    "$work/dumps/e2e.dmp" >/dev/null
[ "$(sed -n 3p "$work/checkpoint")" = 1 ] || fail "the checkpoint does not count the upload"
for shot in 1-dialog 2-reply; do [ -s "$work/shots/$shot.png" ] || fail "no screenshot $shot"; done
echo "PASS: uploaded, stored, counted and deleted"
