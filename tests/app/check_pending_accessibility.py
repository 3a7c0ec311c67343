# SPDX-License-Identifier: MIT
"""The window of `--send-pending` as a screen reader sees it: a report is kept by the real
program while another window holds the store's lock, then `--send-pending` shows it on the X
display in $DISPLAY with the session's accessibility bus; its tree is read over AT-SPI (as Orca
reads it) and its focus followed while X11 Tab presses walk the window.

    check_pending_accessibility.py CRASHREPORTER PROGRAM_NAME

The list and every button and check box carry a name, and Tab visits them in reading order."""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_tree import check, descendants, find_window, report_failures, wait_for  # noqa: E402
from check_accessibility import focused  # noqa: E402

# The build's title, as the crash dialog's check takes it.
TITLE = os.environ.get("CRASHREPORTER_DIALOG_TITLE", "Orvane crash reporter")

NAMES = ["Pending crash reports", "Always send pending reports without asking",
         "Delete the selected report", "Send the pending reports",
         "Not now: keep the reports for later"]


def named(window, name):
    return next((n for n in descendants(window) if n.name == name), None)


def holds_focus(node):
    """The list gives the focus to its current row, which a screen reader reads inside it."""
    return bool(focused([node] + list(descendants(node))))


def main():
    reporter, program_name = sys.argv[1], sys.argv[2]
    pyatspi.Registry.getDesktop(0).childCount
    with tempfile.TemporaryDirectory() as work:
        state = pathlib.Path(work, "state")
        store = state / program_name / "pending"
        store.mkdir(parents=True)
        (pathlib.Path(work) / "k.dmp").write_bytes(b"MDMP kestrel")
        environment = dict(os.environ, XDG_STATE_HOME=str(state))
        # Kept while another holds the window lock: the program's own record of the report.
        subprocess.run(["flock", str(store / "window.lock"), reporter, "Kestrel Paint", "0.9",
                        "Linux", "en", work, "k", "It froze.", "1"], env=environment, check=True)
        program = subprocess.Popen([reporter, "--send-pending", "Orvane Studio", "2.4.1", "Linux",
                                    "en"], env=environment, cwd=work)
        try:
            window = wait_for("the pending window",
                              lambda: find_window(TITLE))
            wait_for("its buttons", lambda: named(window, NAMES[-1]))
            nodes = [named(window, name) for name in NAMES]
            for name, node in zip(NAMES, nodes):
                check(node is not None, "nothing is named '%s'" % name)
            if None in nodes:
                return report()
            check(nodes[3].getRole() == pyatspi.ROLE_PUSH_BUTTON, "Send is no button")
            check(nodes[1].getRole() == pyatspi.ROLE_CHECK_BOX, "the choice is no check box")
            xwindow = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                      "^%s$" % re.escape(TITLE)], check=True,
                                     capture_output=True, text=True).stdout.split()[0]
            subprocess.run(["xdotool", "windowfocus", "--sync", xwindow], check=True)
            wait_for("the focus on the list", lambda: True if holds_focus(nodes[0]) else None, 10)
            for name, node in zip(NAMES[1:] + NAMES[:1], nodes[1:] + nodes[:1]):
                subprocess.run(["xdotool", "key", "Tab"], check=True)
                if not check(wait_for("the focus on '%s'" % name,
                                      lambda: True if holds_focus(node) else None, 10),
                             "Tab does not reach '%s'" % name):
                    break
        finally:
            program.terminate()
            program.wait(timeout=10)
    return report()


def report():
    report_failures("the pending window's names and focus order")


if __name__ == "__main__":
    main()
