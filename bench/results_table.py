#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns the raw results of scripts/bench.sh into one Markdown table.

    results_table.py RESULTS_DIR

Reads the hyperfine exports (upload-SIZE.roundN.json, startup-PLATFORM.roundN.json,
send-pending.roundN.json), the
callgrind instruction counts (instructions-PROGRAM.txt), the peak-RSS lists (rss-*.txt,
KiB per line) and the Google Benchmark export (encode.json) from RESULTS_DIR and prints the
table: median with min and max of our program beside its reference from the same run, the
ratio of the medians, the target and whether it is met.
"""
import json
import pathlib
import statistics
import sys

MIB = 1024 * 1024


def spread(values):
    return statistics.median(values), min(values), max(values)


def hyperfine_times(results, stem):
    """Wall times in seconds of each named command, joined over the rounds' hyperfine exports
    (STEM.round*.json)."""
    times = {}
    for path in sorted(results.glob(f"{stem}.round*.json")):
        for r in json.loads(path.read_text())["results"]:
            times.setdefault(r["command"], []).extend(r["times"])
    return times


def fmt(values, unit):
    med, lo, hi = spread(values)
    if unit == "ms":
        return f"{med * 1e3:.1f} ms ({lo * 1e3:.1f}–{hi * 1e3:.1f})"
    if unit == "MiB":
        return f"{med / 1024:.1f} MiB ({lo / 1024:.1f}–{hi / 1024:.1f})"
    if unit == "Minstr":
        return f"{med / 1e6:.1f} M instructions (one run)"
    return f"{med / MIB:.0f} MiB/s ({lo / MIB:.0f}–{hi / MIB:.0f})"


def main():
    results = pathlib.Path(sys.argv[1])
    rows = []

    def row(name, ours, reference_name, reference, unit, target, met):
        ratio = statistics.median(ours) / statistics.median(reference)
        rows.append((name, fmt(ours, unit), reference_name, fmt(reference, unit),
                     f"{ratio:.2f}", target, "yes" if met else "**no**"))
        return ratio

    sizes = sorted({int(p.name.split(".")[0].split("-")[1]) for p in results.glob("upload-*.json")})
    for size in sizes:
        times = hyperfine_times(results, f"upload-{size}")
        ours, curl = times["upload_driver"], times["curl"]
        if size < 64:
            # A fixed wait (such as for "100 Continue") would show as a gap of about a second.
            gap = statistics.median(ours) - statistics.median(curl)
            row(f"upload {size} MiB, wall", ours, "curl -F", curl, "ms",
                "no fixed stall: ours − curl < 100 ms", gap < 0.1)
        else:
            ratio = statistics.median(ours) / statistics.median(curl)
            row(f"upload {size} MiB, wall", ours, "curl -F", curl, "ms", "ratio ≤ 2.00",
                ratio <= 2.0)
    for size in sizes:
        rss = {}
        for who in ("upload_driver", "curl"):
            rss[who] = [int(line) for line in
                        (results / f"rss-{size}-{who}.txt").read_text().split()]
        limit_kib = (size + 40) * 1024
        row(f"upload {size} MiB, peak RSS", rss["upload_driver"], "curl -F", rss["curl"],
            "MiB", f"ours ≤ {size + 40} MiB (dump + 40)",
            statistics.median(rss["upload_driver"]) <= limit_kib)
    for platform in ("offscreen", "xvfb"):
        times = hyperfine_times(results, f"startup-{platform}")
        if not times:
            continue
        ours, minimal = times["startup_real"], times["startup_minimal"]
        ratio = statistics.median(ours) / statistics.median(minimal)
        row(f"start-up to first paint, {platform}", ours, "minimal QDialog", minimal, "ms",
            "ratio ≤ 1.15", ratio <= 1.15)
    counts = {}
    for program in ("startup_real", "startup_minimal"):
        path = results / f"instructions-{program}.txt"
        if path.exists() and path.read_text().strip():
            counts[program] = [int(path.read_text())]
    if len(counts) == 2:
        ratio = counts["startup_real"][0] / counts["startup_minimal"][0]
        row("start-up to first paint, offscreen, instructions (callgrind)", counts["startup_real"],
            "minimal QDialog", counts["startup_minimal"], "Minstr", "ratio ≤ 1.15", ratio <= 1.15)
    times = hyperfine_times(results, "send-pending")
    if times:
        ours, bare = times["send_pending"], times["bare_start"]
        gap = statistics.median(ours) - statistics.median(bare)
        row("--send-pending, nothing pending", ours, "bare start (usage exit)", bare, "ms",
            f"ours − bare ≤ 20 ms (here {gap * 1e3:.1f} ms)", gap <= 0.02)
    encode = json.loads((results / "encode.json").read_text())["benchmarks"]
    speeds = {}
    for entry in encode:
        if entry.get("run_type", "iteration") == "iteration":
            speeds.setdefault(entry["run_name"].split("/")[0], []).append(entry["bytes_per_second"])
    ours, copy = speeds["encodeReportBody"], speeds["readWithFread"]
    ratio = statistics.median(ours) / statistics.median(copy)
    row("encodeBody 64 MiB, throughput", ours, "fread of the file into a string", copy,
        "MiB/s", "ratio ≥ 0.50", ratio >= 0.5)

    header = ("Measurement", "Ours: median (min–max)", "Reference", "Reference: median (min–max)",
              "Ratio", "Target", "Met")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for r in rows:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()
