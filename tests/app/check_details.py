# SPDX-License-Identifier: MIT
"""The Details window of the real crash dialog as a screen reader reads it: the program started
on a hand-made crash dump on the X display in $DISPLAY with the session's accessibility bus, an
address typed and Details pressed with X11 keys, and the window's text read over AT-SPI.

    check_details.py CRASHREPORTER WRITE_CRASH_DUMP FILE_NAME_SENT

FILE_NAME_SENT is the program's CRASHREPORTER_SEND_FILE_NAME: path or name.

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

def key(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--delay", "60", name], check=True)


def main():
    reporter, writer, sent = sys.argv[1], sys.argv[2], sys.argv[3]
    pyatspi.Registry.getDesktop(0).childCount
    with tempfile.TemporaryDirectory() as work:
        dump = os.path.join(work, "e2e.dmp")
        subprocess.run([writer, dump], check=True)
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
                         "Exception: access violation (0xC0000005)",
                         "Module: C:\\Program Files\\Orvane\\orvane.exe, version 4.2.1.7",
                         "Threads: 3",
                         "Modules: 2"):
                check(line in lines, "the details do not read %r:\n%s" % (line, content))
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
