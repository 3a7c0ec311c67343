# SPDX-License-Identifier: MIT
"""Checks the sink's access log after scripts/bench.sh: every upload of every size reached nginx
whole, as a request at least as long as its dump, and was answered 200.

    check_sink.py ACCESS_LOG RUNS BIG_RUNS SIZE_MIB...
"""
import sys
log, runs, big_runs, sizes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
lines = [l.split() for l in open(log) if l.startswith("/upload.php ")]
bad = [l for l in lines if l[1] != "200"]
expected = 0
for size in map(int, sizes):
    n = big_runs if size >= 512 else runs
    want = 2 * 3 * (1 + n) + 2 * n  # 3 hyperfine rounds of warm-up and runs, then RSS runs
    whole = [l for l in lines if size * 2**20 <= int(l[2]) < size * 2**20 + 4096]
    if len(whole) != want:
        sys.exit(f"sink: {len(whole)} whole {size} MiB uploads, expected {want}")
    expected += want
if bad or len(lines) != expected:
    sys.exit(f"sink: {len(lines)} uploads, {len(bad)} not answered 200")
print(f"sink: {len(lines)} uploads, each read whole and answered 200")
