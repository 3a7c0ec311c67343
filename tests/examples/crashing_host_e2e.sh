#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The example host crashes for real, writes its report file from the signal handler and starts
# the real crashreporter through the launcher; the probe, which reaches the reporter only
# through the environment the host prepared, presses Upload to the real receiver.
#
#   crashing_host_e2e.sh CRASHING_HOST CRASHREPORTER CRASHCOLLECTOR PROBE_PRELOAD
set -euo pipefail
host=$1
reporter=$2
collector=$3
preload=$4

. "$(dirname "$0")/../support/receiver-run.sh"
mkdir -p "$work/dumps" "$work/state"
start_receiver "$collector"

status=0
QT_QPA_PLATFORM=offscreen LD_PRELOAD=$preload CRASHREPORTER_PROBE_CLOSE=upload \
    CRASHREPORTER_PROBE_REPORT=$work/probe.txt \
    "$host" --wait "$reporter" "$work/state" "$work/dumps" >"$work/host.out" 2>"$work/host.err" ||
    status=$?
cat "$work/host.out" "$work/host.err"
[ "$status" -eq $((128 + 11)) ] || fail "the host ended with $status, not by SIGSEGV"
grep -q "the reporter exited with code 0" "$work/host.err" || fail "the reporter did not end well"

report_path=$(sed -n 's/^crashing-host: the report file will be //p' "$work/host.out")
[ -n "$report_path" ] || fail "the host did not name its report file"
[ ! -e "$report_path" ] || fail "the report file is still there"
grep -qF "\"lineEdit\":\"$report_path\"" "$work/probe.txt" || fail "the dialog showed another report file"

stored=$(find "$work/reports" -name upload_file_minidump.dmp)
[ "$(printf '%s\n' "$stored" | grep -c .)" -eq 1 ] || fail "expected one stored report, found: $stored"
[ "$(head -c 4 "$stored")" = MDMP ] || fail "the stored report is no minidump"
[ "$(stat -c %s "$stored")" -eq 65536 ] || fail "the stored report has $(stat -c %s "$stored") bytes"
[ "$(sed -n 3p "$work/state/checkpoint")" = 1 ] || fail "the checkpoint in the working directory does not count the upload"
echo "PASS: crashed, reported through the launcher, uploaded, counted and deleted"
