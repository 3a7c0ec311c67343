#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The example host crashes for real in the way KIND names, its signal handler writes its
# minidump under a name made at crash time and starts the real crashreporter on that name
# through the launcher; the probe, which reaches the reporter only through the environment the
# host prepared, presses Upload to the real receiver. What the receiver stored must be a
# minidump of SIGNAL on the thread that crashed, at an address in MODULE, and our reader,
# SUMMARY, must read the same from it and name the signal NAME.
#
#   crashing_host_e2e.sh CRASHING_HOST CRASHREPORTER CRASHCOLLECTOR PROBE_PRELOAD KIND SIGNAL \
#       MODULE NAME SUMMARY
set -euo pipefail
host=$1
reporter=$2
collector=$3
preload=$4
kind=$5
signal=$6
module=$7
signal_name=$8
summary=$9
here=$(dirname "$0")

. "$here/../support/receiver-run.sh"
mkdir -p "$work/dumps" "$work/state"
start_receiver "$collector"

status=0
QT_QPA_PLATFORM=offscreen LD_PRELOAD=$preload CRASHREPORTER_PROBE_CLOSE=upload \
    CRASHREPORTER_PROBE_REPORT=$work/probe.txt \
    "$host" --wait --crash="$kind" "$reporter" "$work/state" "$work/dumps" \
    >"$work/host.out" 2>"$work/host.err" || status=$?
cat "$work/host.out" "$work/host.err"
[ "$status" -eq $((128 + signal)) ] || fail "the host ended with $status, not by signal $signal"

# The handler names the dump; the reporter must be started on that name, not the prepared one.
report_path=$(sed -n 's/^crashing-host: crashed; writing //p' "$work/host.err")
name=$(basename "$report_path" .dmp)
[ "$report_path" = "$work/dumps/$name.dmp" ] || fail "the dump was written to '$report_path'"
[[ $name =~ ^[0-9a-f]{12}-[0-9a-f]{8}-[0-9a-f]{8}$ ]] || fail "the dump's name '$name' was not made at crash time"
grep -q "^crashing-host: started the reporter on $name, process" "$work/host.err" ||
    fail "the reporter was not started on $name"
grep -q "the reporter exited with code 0" "$work/host.err" || fail "the reporter did not end well"
grep -qF "\"lineEdit\":\"$report_path\"" "$work/probe.txt" || fail "the dialog showed another report file"
[ ! -e "$report_path" ] || fail "the report file is still there"

stored=$(find "$work/reports" -name upload_file_minidump.dmp)
[ "$(printf '%s\n' "$stored" | grep -c .)" -eq 1 ] || fail "expected one stored report, found: $stored"
thread=$(sed -n 's/^crashing-host: thread \([0-9a-f]*\) crashed$/\1/p' "$work/host.err")
python3 "$here/check_minidump.py" "$stored" "$module" "$signal" "$thread"
"$summary" <<<"$stored" >"$work/summary.txt"
python3 "$here/check_summary.py" "$stored" "$work/summary.txt" "$signal_name"
[ "$(sed -n 3p "$work/state/checkpoint")" = 1 ] || fail "the checkpoint in the working directory does not count the upload"
echo "PASS: $kind reached the handler, was reported under its crash-time name, uploaded, counted and deleted"
