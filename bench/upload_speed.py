#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times uploads of one file to a discarding sink (discard_sink.py) by each of several
commands, in rounds that alternate their order, and prints per command the median wall time,
its ratio to the first command's and the median peak RSS of the process (from wait4).

    upload_speed.py RUNS FILE NAME=COMMAND...

In each COMMAND, {url} and {file} are replaced; the command is split on spaces.
"""
import os
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))


def run(words):
    start = time.perf_counter()
    child = subprocess.Popen(words, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"upload_speed: {' '.join(words)} failed with status {status}")
    return elapsed, usage.ru_maxrss / 1024


def main():
    runs, path, commands = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    sink = subprocess.Popen([sys.executable, os.path.join(here, "discard_sink.py")],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        url = f"http://127.0.0.1:{sink.stdout.readline().strip()}/upload"
        named = [c.split("=", 1) for c in commands]
        times = {name: [] for name, _ in named}
        peaks = {name: [] for name, _ in named}
        for round_ in range(runs):
            order = named if round_ % 2 == 0 else list(reversed(named))
            for name, command in order:
                words = command.replace("{url}", url).replace("{file}", path).split(" ")
                elapsed, peak = run(words)
                times[name].append(elapsed)
                peaks[name].append(peak)
        reference = statistics.median(times[named[0][0]])
        size = os.path.getsize(path) / 2**20
        for name, _ in named:
            median = statistics.median(times[name])
            print(f"| {size:.0f} MiB | {name} | {median:.3f} s | {median / reference:.2f}x "
                  f"| {statistics.median(peaks[name]):.1f} MiB |")
    finally:
        sink.terminate()
        lines = sink.stderr.read().split("\n")
        short = [l for l in lines if l.endswith("short")]
        if short:
            sys.exit(f"upload_speed: {len(short)} uploads did not reach the sink whole")


if __name__ == "__main__":
    main()
