#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Packs square RGBA PNG files into one Windows .ico with PNG-compressed entries.

ImageMagick stops at 256 px per ICO image; Windows reads the real size of a PNG entry from
its header, so a 512 px entry is stored with 0 (meaning 256 or more) in the size bytes.
Usage: pack_ico.py OUT.ico IN1.png [IN2.png ...]
"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    if width != height or depth != 8 or colour_type != 6:
        raise ValueError("need a square 8-bit RGBA PNG")
    return width


def main(out_path, png_paths):
    images = [open(p, "rb").read() for p in png_paths]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for data in images:
        side = png_size(data)
        size_byte = side if side < 256 else 0
        entries += struct.pack("<BBBBHHII", size_byte, size_byte, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out_path, "wb") as out:
        out.write(header + entries + b"".join(images))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
