# SPDX-License-Identifier: MIT
"""Checks a minidump the example host wrote: a minidump by signature and version, an exception
of the expected code on the thread that crashed (one of the dump's threads), raised at an
address inside the named module.

    check_minidump.py DUMP MODULE_NAME EXCEPTION_CODE THREAD_ID"""
import ntpath
import sys

from minidump import VERSION, FormatError, Minidump


def check(path, module_name, expected_code, expected_thread):
    with open(path, "rb") as file:
        dump = Minidump(file.read())
    if dump.version & 0xFFFF != VERSION:
        return f"version {dump.version:#x}"
    exception = dump.exception()
    if exception["code"] != expected_code:
        return f"exception code {exception['code']:#010x}, not {expected_code:#010x}"
    if exception["thread"] != expected_thread:
        return f"the exception is on thread {exception['thread']:#x}, not {expected_thread:#x}"
    if exception["thread"] not in dump.thread_ids():
        return f"the exception's thread {exception['thread']} is not among the dump's threads"
    modules = dump.modules()
    named = [m for m in modules if ntpath.basename(m["name"]).lower() == module_name.lower()]
    if len(named) != 1:
        return f"{len(named)} modules named {module_name} among {[m['name'] for m in modules]}"
    module = named[0]
    address = exception["address"]
    if not module["base"] <= address < module["base"] + module["size"]:
        holder = [m["name"] for m in modules if m["base"] <= address < m["base"] + m["size"]]
        return (f"the exception at {address:#x} is outside {module_name} "
                f"({module['base']:#x} + {module['size']:#x}), in {holder or 'no module'}")
    print(f"{path}: exception {expected_code:#010x} on thread {exception['thread']} "
          f"at {address:#x}, {module_name} + {address - module['base']:#x}")
    return None


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    try:
        failure = check(sys.argv[1], sys.argv[2], int(sys.argv[3], 0), int(sys.argv[4], 16))
    except (OSError, FormatError) as error:
        failure = str(error)
    if failure:
        sys.exit(f"FAIL: {sys.argv[1]}: {failure}")


if __name__ == "__main__":
    main()
