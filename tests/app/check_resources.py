#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads the resources back from the built program: the icon group IDI_ICON1 with its six
sizes in 32 bits with alpha, the version record with the maker's names, the manifest and the
window icon in Qt's resource tree.

    check_resources.py PROGRAM_EXE WINDOW_ICON_PNG COMPANY TITLE PRODUCT_VERSION

An empty PRODUCT_VERSION stands for the reporter's own version.
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import pefile

EXPECTED_SIZES = [16, 24, 32, 48, 64, 256]
EXPECTED_VERSION = "1.0.0.101"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def resources_of_type(pe, type_id):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == type_id:
            return entry.directory.entries
    return []


def resource_bytes(pe, entry):
    data = entry.directory.entries[0].data.struct
    return pe.get_memory_mapped_image()[data.OffsetToData:data.OffsetToData + data.Size]


def check_icon_group(exe):
    # wrestool puts the group and its images back together as an .ico file; icotool reads
    # each image's own header, PNG or bitmap, for its true size and depth.
    with tempfile.TemporaryDirectory() as folder:
        ico = os.path.join(folder, "group.ico")
        subprocess.run(["wrestool", "-x", "--type=14", "--name=IDI_ICON1", "-o", ico, exe],
                       check=True)
        check(os.path.getsize(ico) > 0, "no icon group named IDI_ICON1")
        listing = subprocess.run(["icotool", "-l", ico], check=True, capture_output=True,
                                 text=True).stdout
    images = []
    for line in listing.splitlines():
        fields = dict(part.lstrip("-").split("=", 1) for part in line.split() if "=" in part)
        images.append((int(fields["width"]), int(fields["height"]), int(fields["bit-depth"])))
    check(sorted(w for w, _, _ in images) == EXPECTED_SIZES,
          f"icon sizes {sorted(images)}, expected {EXPECTED_SIZES}")
    for width, height, depth in images:
        check(width == height and depth == 32, f"icon image {width}x{height} in {depth} bits")


def fixed_version(text):
    numbers = [int(n) for n in re.match(r"[0-9]+(\.[0-9]+){0,3}", text).group(0).split(".")]
    return ".".join(str(n) for n in numbers + [0] * (4 - len(numbers)))


def check_version(pe, exe, company, title, product_version):
    fixed = pe.VS_FIXEDFILEINFO[0]

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xffff}.{ls >> 16}.{ls & 0xffff}"

    check(dotted(fixed.FileVersionMS, fixed.FileVersionLS) == EXPECTED_VERSION,
          "fixed file version")
    check(dotted(fixed.ProductVersionMS, fixed.ProductVersionLS) == fixed_version(product_version),
          "fixed product version")
    # pefile decodes the record's UTF-16 into UTF-8 bytes.
    strings = {}
    for info in pe.FileInfo[0]:
        for table in getattr(info, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    program = os.path.basename(exe)
    expected = {"CompanyName": company, "FileDescription": title, "ProductName": title,
                "FileVersion": EXPECTED_VERSION, "ProductVersion": product_version,
                "InternalName": program, "OriginalFilename": program}
    for key, value in expected.items():
        check(strings.get(key) == value, f"{key} string is {strings.get(key)!r}, not {value!r}")
    check(strings.get("LegalCopyright", "").startswith("Copyright "),
          f"LegalCopyright string is {strings.get('LegalCopyright')!r}")


def check_manifest(pe, company, title):
    manifests = resources_of_type(pe, pefile.RESOURCE_TYPE["RT_MANIFEST"])
    check([m.id for m in manifests] == [1], "one manifest, resource 1")
    if not manifests:
        return
    root = ElementTree.fromstring(resource_bytes(pe, manifests[0]))
    levels = [e.get("level") for e in root.iter() if e.tag.endswith("requestedExecutionLevel")]
    check(levels == ["asInvoker"], f"execution levels {levels}")
    controls = [e.get("version") for e in root.iter()
                if e.tag.endswith("assemblyIdentity")
                and e.get("name") == "Microsoft.Windows.Common-Controls"]
    check(controls == ["6.0.0.0"], f"common controls versions {controls}")
    own = [e for e in root if e.tag.endswith("assemblyIdentity")]
    name = own[0].get("name", "") if own else ""
    letters = "".join(c for c in company if c.isascii() and c.isalnum())
    check(name.startswith(letters + "."), f"the manifest's assembly is {name!r}, not the company's")
    check(own and own[0].get("version") == EXPECTED_VERSION,
          f"the manifest's version is {own[0].get('version') if own else None!r}")
    descriptions = [e.text for e in root if e.tag.endswith("description")]
    check(descriptions == [title], f"the manifest's description is {descriptions}")


def check_window_icon(exe, png):
    # rcc keeps names in UTF-16 big-endian and stores a PNG as it is, since it compresses no
    # further.
    with open(exe, "rb") as f:
        image = f.read()
    with open(png, "rb") as f:
        icon = f.read()
    check("window-icon.png".encode("utf-16-be") in image, "no window-icon.png in the resource tree")
    check(icon in image, "the window icon's bytes are not in the program")


def main():
    exe, png, company, title, product_version = sys.argv[1:6]
    pe = pefile.PE(exe)
    check_icon_group(exe)
    check_version(pe, exe, company, title, product_version or EXPECTED_VERSION)
    check_manifest(pe, company, title)
    check_window_icon(exe, png)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("PASS: icon group, version record, manifest and window icon")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
