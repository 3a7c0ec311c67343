#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The wait at Upload: for dumps of random bytes, zeros and realistic content (shared libraries
# with stack- and heap-like data) of 10 and 64 MiB, the time from the press until the reply,
# sent as it is and with the gzip upload, through a receiver on 127.0.0.1 that reads at 10 and
# at 100 Mbit/s, and how often the dialog, built with CRASHREPORTER_UPLOAD_PROGRESS, painted
# during the uncompressed runs. Prints one Markdown table, also written to build/bench/wait.md.
#   scripts/bench-wait.sh
# One run of each row (the 64 MiB rows at 10 Mbit/s take about a minute each); the three
# programs run at once, since the receiver, not the processor, sets the pace.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset bench >/dev/null &&
    cmake --build --preset bench -j "${JOBS:-4}" --target wait_benchmark_plain wait_benchmark_gzip wait_repaints >/dev/null)
python3 "$root/bench/make_wait_dumps.py" "$scratch/dumps" 10 64
"$build/bench/wait_benchmark_plain" "$scratch/dumps" 10 100 >"$scratch/plain" &
plain=$!
QT_QPA_PLATFORM=offscreen "$build/bench/wait_repaints" "$scratch/dumps" 10 100 \
    >"$scratch/repaints" 2>/dev/null &
repaints=$!
"$build/bench/wait_benchmark_gzip" "$scratch/dumps" 10 100 >"$scratch/gzip"
wait "$plain" "$repaints"
python3 "$root/bench/wait_table.py" "$scratch/plain" "$scratch/gzip" "$scratch/repaints" |
    tee "$build/wait.md"
