#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the dumps of the wait benchmark into FOLDER: for each size in MiB, one of random
bytes, one of zeros, and a realistic one, 60% shared libraries of this system (read in name
order) and 40% stack- and heap-like data (return addresses, frame pointers and small values;
allocation headers, pointers, strings, zeroed blocks and a little noise).

    make_wait_dumps.py FOLDER SIZE_MIB...
"""
import glob
import os
import random
import struct
import sys

MIB = 1024 * 1024
WORDS = [b"Orvane", b"render", b"texture", b"/home/jane/projects/", b"export.png", bytes(8)]


def shared_libraries(size):
    data = bytearray()
    for path in sorted(glob.glob("/usr/lib/x86_64-linux-gnu/*.so*")):
        if len(data) >= size:
            break
        try:
            with open(path, "rb") as f:
                data += f.read()
        except OSError:
            pass
    return bytes(data[:size])


def stack_and_heap(size, rng):
    data = bytearray()
    while len(data) < size:
        if rng.random() < 0.5:
            for _ in range(64):
                r = rng.random()
                if r < 0.3:
                    value = 0x555555550000 + rng.randrange(0x40000)
                elif r < 0.6:
                    value = 0x7FFD12340000 + rng.randrange(0x10000) * 8
                elif r < 0.85:
                    value = rng.randrange(256)
                else:
                    value = 0
                data += struct.pack("<Q", value)
        else:
            for _ in range(32):
                r = rng.random()
                if r < 0.3:
                    data += struct.pack("<QQ", 0x21 + 16 * rng.randrange(16),
                                        0x555556000000 + rng.randrange(1 << 20) * 16)
                elif r < 0.6:
                    data += rng.choice(WORDS)
                elif r < 0.8:
                    data += bytes(16)
                else:
                    data += rng.randbytes(8)
    return bytes(data[:size])


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(1)
    for mib in map(int, sys.argv[2:]):
        size = mib * MIB
        libraries = shared_libraries(size * 6 // 10)
        dumps = {
            "random": rng.randbytes(size),
            "zeros": bytes(size),
            "realistic": libraries + stack_and_heap(size - len(libraries), rng),
        }
        for kind, data in dumps.items():
            with open(os.path.join(folder, f"{kind}-{mib:03d}MiB.dmp"), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
