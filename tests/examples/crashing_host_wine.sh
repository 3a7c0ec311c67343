#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows example host under Wine crashes in the way KIND names; its handler writes a real
# minidump with dbghelp under a name made at crash time, into a folder named outside the ANSI
# code page, and starts REPORTER on that name through the launcher. The minidump must hold an
# exception of CODE on the thread that crashed, raised inside the host's own module, and the
# host must end with STATUS. Our minidump reader, SUMMARY built for Windows and run under Wine
# and, where LINUX_MINIDUMP_SUMMARY names it, built for Linux, must read the same from it and
# name the exception NAME.
#
# With a CRASHCOLLECTOR, REPORTER is the real crashreporter.exe: its dialog is driven on Xvfb
# to upload to the real receiver, and the minidump is read back from what the receiver stored.
# Without one, REPORTER is a stand-in that ends with code 7 and the minidump stays in the folder.
#
#   crashing_host_wine.sh WINE_RUN CRASHING_HOST REPORTER KIND CODE STATUS NAME SUMMARY [CRASHCOLLECTOR]
set -euo pipefail
wine_run=$1
host=$2
reporter=$3
kind=$4
code=$5
exit_status=$6
exception_name=$7
summary=$8
collector=${9:-}
here=$(dirname "$0")

. "$here/../support/receiver-run.sh"
dumps="$work/Отчёты ΑΒΓ 報告"
mkdir -p "$dumps" "$work/state"
run_host=("$host" --wait --crash="$kind" "Z:$reporter" "Z:$work/state" "Z:$dumps")

status=0
if [ -n "$collector" ]; then
    "$wine_run" --settle # a session of other tests has no display
    trap 'cleanup; "$wine_run" --settle' EXIT
    start_receiver "$collector"
    (cd "$work" && "$here/../../scripts/with-display.sh" 1024x768x24 \
        "$here/../app/drive-dialog-wine.sh" "$work/shots" "$wine_run" --display "${run_host[@]}") \
        >"$work/host.out" 2>"$work/host.err" || status=$?
    reporter_code=0
else
    "$wine_run" "${run_host[@]}" >"$work/host.out" 2>"$work/host.err" || status=$?
    reporter_code=7
fi
cat "$work/host.out" "$work/host.err"
[ "$status" -eq "$exit_status" ] || fail "the host ended with $status, not $exit_status"

thread=$(sed -n 's/^crashing-host: thread \([0-9a-f]*\) crashed; writing the minidump$/\1/p' "$work/host.err")
[ -n "$thread" ] || fail "the handler did not run"
name=$(sed -n 's/^crashing-host: started the reporter on \([^,]*\), process .*/\1/p' "$work/host.err")
[[ $name =~ ^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$ ]] ||
    fail "the reporter was not started on a name made at crash time: '$name'"
grep -q "the reporter exited with code $reporter_code" "$work/host.err" ||
    fail "the reporter did not end with code $reporter_code"

if [ -n "$collector" ]; then
    [ ! -e "$dumps/$name.dmp" ] || fail "the report file is still there"
    stored=$(find "$work/reports" -name upload_file_minidump.dmp)
    [ "$(printf '%s\n' "$stored" | grep -c .)" -eq 1 ] || fail "expected one stored report, found: $stored"
    [ "$(sed -n 3p "$work/state/checkpoint")" = $'1\r' ] || fail "the checkpoint does not count the upload"
else
    [ "$(ls "$dumps")" = "$name.dmp" ] || fail "the dump folder holds: $(ls "$dumps")"
    stored="$dumps/$name.dmp"
fi
python3 "$here/check_minidump.py" "$stored" "$(basename "$host")" "$code" "$thread"
"$wine_run" "$summary" <<<"Z:$stored" >"$work/summary-windows.txt"
python3 "$here/check_summary.py" "$stored" "$work/summary-windows.txt" "$exception_name"
if [ -n "${LINUX_MINIDUMP_SUMMARY:-}" ]; then
    "$LINUX_MINIDUMP_SUMMARY" <<<"$stored" >"$work/summary-linux.txt"
    python3 "$here/check_summary.py" "$stored" "$work/summary-linux.txt" "$exception_name"
fi
echo "PASS: $kind reached the handler, its minidump was written under its crash-time name and read back"
