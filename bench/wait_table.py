#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Puts the two outputs of wait_benchmark side by side as one Markdown table: per dump and
rate, the seconds until the reply sent as it is and with the gzip upload, the bytes the
receiver read, the ratio, and the target where there is one.

    wait_table.py PLAIN_OUTPUT GZIP_OUTPUT
"""
import sys

MIB = 1024 * 1024


def rows(path):
    table = {}
    with open(path) as f:
        for line in f:
            name, rate, seconds, read = line.split()
            table[(name, float(rate))] = (float(seconds), int(read))
    return table


def target(name, rate):
    """The most the gzip time may be, as a share of the plain time, and its words."""
    if name.startswith("realistic"):
        return (0.5, "gzip ≤ half") if rate <= 10 else (1.0, "gzip ≤ plain")
    if name.startswith("random"):
        return 1.05, "gzip within 5%"
    return None, "none"


def main():
    plain, packed = rows(sys.argv[1]), rows(sys.argv[2])
    print("| Dump | Rate | Plain: s until reply | Gzip: s until reply | Ratio | Plain: MiB read "
          "| Gzip: MiB read | Target | Met |")
    print("|---|---|---|---|---|---|---|---|---|")
    for key in sorted(plain, key=lambda k: (k[0].split("-")[1], k[0], k[1])):
        name, rate = key
        (ps, pr), (gs, gr) = plain[key], packed[key]
        ratio = gs / ps
        limit, words = target(name, rate)
        met = "" if limit is None else ("yes" if ratio <= limit else "**no**")
        print(f"| {name.removesuffix('.dmp')} | {rate:g} Mbit/s | {ps:.2f} | {gs:.2f} | "
              f"{ratio:.2f} | {pr / MIB:.1f} | {gr / MIB:.1f} | {words} | {met} |")


if __name__ == "__main__":
    main()
