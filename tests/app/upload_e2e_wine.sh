#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program as a user runs it: the real crashreporter.exe under Wine on Xvfb, driven
# with xdotool, uploads to the real Linux crashcollector on the built-in report URL's port,
# writes the checkpoint with CR LF and deletes the report file. The dump folder's name is
# outside the ANSI code page, so the arguments must reach the dialog whole.
#
#   upload_e2e_wine.sh WINE_RUN CRASHREPORTER_EXE CRASHCOLLECTOR
set -euo pipefail
wine_run=$1
reporter=$2
collector=$3
here=$(dirname "$0")

. "$here/../support/receiver-run.sh"
"$wine_run" --settle # a session of other tests has no display
trap 'cleanup; "$wine_run" --settle' EXIT

dumps="$work/Отчёты ΑΒΓ 報告"
mkdir -p "$dumps"
head -c 200000 /dev/urandom >"$work/expected.dmp"
cp "$work/expected.dmp" "$dumps/e2e.dmp"

start_receiver "$collector"

status=0
(cd "$work" && "$here/../../scripts/with-display.sh" 1024x768x24 \
    "$here/drive-dialog-wine.sh" "$work/shots" "$wine_run" --display "$reporter" \
    "Orvane Studio" "2.4.1" "Windows 10" "en" "Z:$dumps" e2e "" 1) || status=$?
[ "$status" -eq 0 ] || fail "the reporter exited with $status"

report=$(check_stored_report $'jane.doe@example.org\nThe scene export froze.' "$dumps/e2e.dmp")
[ "$(cat "$report/fields/ver.txt")" = 2.4.1 ] || fail "wrong version"
[ "$(cat "$report/fields/os.txt")" = "Windows 10" ] || fail "wrong system"
grep -q '"userAgent": "CrashReporter/1.0 (Windows)"' "$report"/*.json ||
    fail "user agent: $(grep userAgent "$report"/*.json)"
[ "$(sed -n 3p "$work/checkpoint")" = $'1\r' ] || fail "the checkpoint does not count the upload"
[ "$(grep -c $'\r$' "$work/checkpoint")" = "$(wc -l <"$work/checkpoint")" ] ||
    fail "the checkpoint's lines do not end in CR LF"
for shot in 1-dialog 2-reply; do [ -s "$work/shots/$shot.png" ] || fail "no screenshot $shot"; done
echo "PASS: uploaded, stored, counted with CR LF and deleted"
