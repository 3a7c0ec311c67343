#!/usr/bin/env bash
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
(cd "$work" && xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    "$drive" "$work/shots" "$reporter" "Orvane Studio" "2.4.1" "Linux" "en" "$work/dumps" e2e "" 1) ||
    status=$?
[ "$status" -eq 0 ] || fail "the reporter exited with $status"

report=$(find "$work/reports" -mindepth 1 -maxdepth 1 -type d)
[ "$(printf '%s\n' "$report" | grep -c .)" -eq 1 ] || fail "expected one stored report, found: $report"
cmp -s "$work/expected.dmp" "$report/upload_file_minidump.dmp" || fail "the stored dump differs"
expected_comments=$'jane.doe@example.org\nI was exporting the scene to PNG.\nThe program closed while the progress bar was at 80%.'
[ "$(cat "$report/fields/comments_.txt")" = "$expected_comments" ] ||
    fail "comments arrived as: $(cat "$report/fields/comments_.txt")"
[ "$(cat "$report/fields/prod.txt")" = "Orvane Studio" ] || fail "wrong product"
[ ! -e "$work/dumps/e2e.dmp" ] || fail "the report file was not deleted"
[ "$(sed -n 3p "$work/checkpoint")" = 1 ] || fail "the checkpoint does not count the upload"
for shot in 1-dialog 2-reply; do [ -s "$work/shots/$shot.png" ] || fail "no screenshot $shot"; done
echo "PASS: uploaded, stored, counted and deleted"
