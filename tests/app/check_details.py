# SPDX-License-Identifier: MIT
"""The Details window of the real crash dialog as a screen reader reads it: the program started
on a crash dump on the X display in $DISPLAY with the session's accessibility bus, an address
typed and Details pressed with X11 keys, and the window's text read over AT-SPI.

    check_details.py CRASHREPORTER FILE_NAME_SENT SOURCE WRITER [ARGUMENT...]

FILE_NAME_SENT is the program's CRASHREPORTER_SEND_FILE_NAME: path or name. WRITER, run with
its ARGUMENTs and the dump's path, writes the dump; SOURCE, a key of DUMPS, says which one it
writes and so what the window must read of it.

The text must name each text field with the value Upload would send (the address as typed),
the report part's field, its file name and its size in bytes, the exception by name and the
module that holds its address; Escape must end the window alone and leave the focus on
Details."""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

from atspi_tree import check, descendants, find_window, report_failures, wait_for

# Per source of the dump: the exception as the window names it, the file name of the module
# that holds its address, and further lines the window must show.
DUMPS = {
    "hand-made": ("access violation (0xC0000005)", "orvane.exe",
                  ["Module: C:\\Program Files\\Orvane\\orvane.exe, version 4.2.1.7",
                   "Threads: 3", "Modules: 2"]),
    "linux-segv": ("SIGSEGV (0x0000000B)", "crashing-host", []),
    "linux-abort": ("SIGABRT (0x00000006)", "libc.so.6", []),
    "windows-access-violation": ("access violation (0xC0000005)", "crashing-host.exe", []),
}


def module_file_name(line):
    """The module line's file name: what follows the last / or \\, without the version."""
    path = line[len("Module: "):].split(", version ")[0]
    return path.replace("\\", "/").rsplit("/", 1)[-1]


def key(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--delay", "60", name], check=True)


def main():
    reporter, sent, source, writer = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    exception, module, further = DUMPS[source]
    pyatspi.Registry.getDesktop(0).childCount
    with tempfile.TemporaryDirectory() as work:
        dump = os.path.join(work, "e2e.dmp")
        subprocess.run(writer + [dump], check=True)
        size = os.path.getsize(dump)
        program = subprocess.Popen([reporter, "Orvane Studio", "2.4.1", "Linux", "en", work,
                                    "e2e", "", "1"], cwd=work)
        try:
            dialog = wait_for("the dialog", lambda: find_window("Orvane crash reporter"))
            details = wait_for("Details", lambda: next(
                (n for n in descendants(dialog) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON
                 and n.name == "Details…"), None))
            window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                     "^Orvane crash reporter$"], check=True,
                                    capture_output=True, text=True).stdout.split()[0]
            subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
            # The focus starts in the e-mail box; Tab leaves the description, then Upload,
            subprocess.run(["xdotool", "type", "--delay", "60", "jane.doe@example.org"],
                           check=True)
            # and the privacy link where the program shows one.
            link = any(n.name == "Privacy policy" for n in descendants(dialog))
            key(*(["Tab"] * (4 if link else 3)), "space")
            shown = wait_for("Report details", lambda: find_window("Report details"))
            text = wait_for("the details text", lambda: next(
                (n for n in descendants(shown) if n.getRole() == pyatspi.ROLE_TEXT
                 and n.name == "Report details"), None))
            content = text.queryText().getText(0, -1)
            lines = content.split("\n")
            for line in ("Field: upload_file_minidump",
                         "File name: %s" % (dump if sent == "path" else "e2e.dmp"),
                         "Size: {:,} bytes".format(size),
                         "Exception: " + exception, *further):
                check(line in lines, "the details do not read %r:\n%s" % (line, content))
            check([module] == [module_file_name(line) for line in lines
                               if line.startswith("Module: ")],
                  "the details do not name the module %r:\n%s" % (module, content))
            check(any(line.endswith(": jane.doe@example.org") for line in lines),
                  "the typed address is not among the fields:\n%s" % content)
            check(any(line.startswith("prod: ") or line.endswith(": Orvane Studio")
                      for line in lines), "the product is not among the fields:\n%s" % content)
            key("Escape")
            deadline = time.monotonic() + 10
            while find_window("Report details") is not None and time.monotonic() < deadline:
                time.sleep(0.05)  # between looks, not a wait for the event
            check(find_window("Report details") is None, "Escape left the details window")
            check(find_window("Orvane crash reporter") is not None, "Escape ended the dialog")
            deadline = time.monotonic() + 10
            while not details.getState().contains(pyatspi.STATE_FOCUSED) and \
                    time.monotonic() < deadline:
                time.sleep(0.05)  # between looks, not a wait for the event
            check(details.getState().contains(pyatspi.STATE_FOCUSED),
                  "the focus is not back on Details")
        finally:
            program.terminate()
            program.wait(timeout=10)
    report_failures("the details read as sent, and Escape ends them alone")


if __name__ == "__main__":
    main()
