# SPDX-License-Identifier: MIT
"""Checks the minidump reader's summary of a dump (minidump_summary's NAME=VALUE lines, in
SUMMARY_FILE) against this independent reading of the same dump: the system, the exception, its
name, the module whose range holds its address, and the counts.

    check_summary.py DUMP SUMMARY_FILE EXCEPTION_NAME"""
import sys

from minidump import FormatError, Minidump

PLATFORM_NAMES = {2: "Windows", 0x8201: "Linux"}
PROCESSOR_NAMES = {0: "x86", 9: "x86-64", 12: "ARM64"}


def expected_summary(path, exception_name):
    with open(path, "rb") as file:
        data = file.read()
    dump = Minidump(data)
    system = dump.system_info()
    exception = dump.exception()
    modules = dump.modules()
    holders = [m for m in modules if m["base"] <= exception["address"] < m["base"] + m["size"]]
    if len(holders) != 1:
        raise FormatError(f"{len(holders)} modules hold the address {exception['address']:#x}")
    return {
        "file-bytes": str(len(data)),
        "is-minidump": "1",
        "problem": "",
        "platform-id": f"{system['platform']:#x}",
        "platform": PLATFORM_NAMES.get(system["platform"]),
        "version": system["version"],
        "processor": PROCESSOR_NAMES.get(system["architecture"]),
        "processors": str(system["processors"]),
        "exception-code": f"{exception['code']:#010x}",
        "exception-name": exception_name,
        "exception-address": f"{exception['address']:#x}",
        "crashing-thread": f"{exception['thread']:#x}",
        "crashing-module": holders[0]["name"],
        "crashing-module-version": holders[0]["version"] or "",
        "threads": str(len(dump.thread_ids())),
        "modules": str(len(modules)),
    }


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    dump, summary_file, exception_name = sys.argv[1:]
    with open(summary_file, encoding="utf-8") as file:
        summary = dict(line.rstrip("\r\n").split("=", 1) for line in file if "=" in line)
    try:
        expected = expected_summary(dump, exception_name)
    except (OSError, FormatError) as error:
        sys.exit(f"FAIL: {dump}: {error}")
    wrong = [f"{key}: {summary.get(key)!r}, not {value!r}" for key, value in expected.items()
             if value is not None and summary.get(key) != value]
    if wrong:
        sys.exit(f"FAIL: the summary of {dump} differs: " + "; ".join(wrong))
    print(f"{summary_file}: {summary['exception-name']} in {summary['crashing-module']}, "
          f"{summary['threads']} threads, {summary['modules']} modules")


if __name__ == "__main__":
    main()
