#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the program's icons from one square PNG: the dialog's window icon and the Windows
program icon, whose images are stored PNG-compressed, as Windows reads them since Vista.

    make_icons.py SOURCE.png WINDOW_ICON.png WINDOW_SIZE [PROGRAM.ico]

Each size is scaled down from the source with a Lanczos filter; a source smaller than the
largest size is refused, since an enlarged icon looks blurred.
"""
import io
import struct
import sys

from PIL import Image

PROGRAM_ICON_SIZES = [16, 24, 32, 48, 64, 256]


def scaled_png(source, side):
    image = source if source.width == side else source.resize((side, side), Image.LANCZOS)
    out = io.BytesIO()
    image.save(out, "PNG", optimize=True)
    return out.getvalue()


def ico_file(images):
    """An .ico of (side, PNG bytes) entries; 0 in the size bytes stands for 256."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for side, data in images:
        size_byte = side if side < 256 else 0
        entries += struct.pack("<BBBBHHII", size_byte, size_byte, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(data for _, data in images)


def main(source_path, window_icon_path, window_size, ico_path=None):
    source = Image.open(source_path)
    if source.width != source.height:
        sys.exit(f"{source_path}: the icon must be square, not {source.width}x{source.height}")
    largest = max([window_size] + (PROGRAM_ICON_SIZES if ico_path else []))
    if source.width < largest:
        sys.exit(f"{source_path}: the icon must be at least {largest}x{largest}, "
                 f"not {source.width}x{source.height}")
    source = source.convert("RGBA")
    with open(window_icon_path, "wb") as out:
        out.write(scaled_png(source, window_size))
    if ico_path:
        with open(ico_path, "wb") as out:
            out.write(ico_file([(side, scaled_png(source, side)) for side in PROGRAM_ICON_SIZES]))


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), *sys.argv[4:])
