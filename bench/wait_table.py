#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Puts the two outputs of wait_benchmark side by side as one Markdown table: per dump and
rate, the seconds until the reply sent as it is and with the gzip upload, the bytes the
receiver read, the ratio, and the target where there is one; then, from the output of
wait_repaints, how often the dialog painted while the dump went out as it is.

    wait_table.py PLAIN_OUTPUT GZIP_OUTPUT REPAINTS_OUTPUT
"""
import sys

MIB = 1024 * 1024


def rows(path):
    """Per (dump, rate) the numbers that follow them on a line of the output at path."""
    table = {}
    with open(path) as f:
        for line in f:
            name, rate, *values = line.split()
            table[(name, float(rate))] = tuple(float(v) for v in values)
    return table


def target(name, rate):
    """The most the gzip time may be, as a share of the plain time, and its words."""
    if name.startswith("realistic"):
        return (0.5, "gzip ≤ half") if rate <= 10 else (1.0, "gzip ≤ plain")
    if name.startswith("random"):
        return 1.05, "gzip within 5%"
    return None, "none"


def main():
    plain, packed, repaints = rows(sys.argv[1]), rows(sys.argv[2]), rows(sys.argv[3])
    print("| Dump | Rate | Plain: s until reply | Gzip: s until reply | Ratio | Plain: MiB read "
          "| Gzip: MiB read | Target | Met | Progress on: paints (per s) |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for key in sorted(plain, key=lambda k: (k[0].split("-")[1], k[0], k[1])):
        name, rate = key
        (ps, pr), (gs, gr) = plain[key], packed[key]
        ratio = gs / ps
        limit, words = target(name, rate)
        met = "" if limit is None else ("yes" if ratio <= limit else "**no**")
        _, paints, per_second = repaints[key]
        print(f"| {name.removesuffix('.dmp')} | {rate:g} Mbit/s | {ps:.2f} | {gs:.2f} | "
              f"{ratio:.2f} | {pr / MIB:.1f} | {gr / MIB:.1f} | {words} | {met} | "
              f"{paints:.0f} ({per_second:.1f}) |")


if __name__ == "__main__":
    main()
