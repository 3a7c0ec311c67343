#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the upload of a 256 MiB and a 1 GiB report of random bytes to a sink on 127.0.0.1 that
# reads each body and throws it away (bench/discard_sink.py), by curl -F, by the reporter's
# library with the body in memory (upload_driver) and with each file read while it is sent
# (upload_driver_streamed), in rounds that alternate their order; prints the median wall time,
# its ratio to curl's and the median peak RSS of each.
#   scripts/bench-upload.sh
# BENCH_RUNS (default 5) sets the runs per command and size. The reports go to /dev/shm and
# are deleted at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${BENCH_RUNS:-5}"
programs="$root/build/bench/bench"

echo "== build (Release)"
(cd "$root" && cmake --preset bench >/dev/null &&
    cmake --build --preset bench -j 6 --target upload_driver upload_driver_streamed >/dev/null)

scratch="$(mktemp -d /dev/shm/bench-upload.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
echo "| report | sender | median wall | against curl | median peak RSS |"
echo "|---|---|---|---|---|"
for size in 256 1024; do
    head -c "$((size << 20))" /dev/urandom > "$scratch/dump.bin"
    python3 "$root/bench/upload_speed.py" "$runs" "$scratch/dump.bin" \
        "curl -F=curl -s -f -o /dev/null -F prod=Orvane -F ver=4.2.1 -F os=Debian -F comments_=text -F upload_file_minidump=@{file} {url}" \
        "in memory=$programs/upload_driver {url} {file} $scratch/checkpoint" \
        "streamed=$programs/upload_driver_streamed {url} {file} $scratch/checkpoint"
    rm -f "$scratch/dump.bin"
done
