# SPDX-License-Identifier: MIT
"""What the checks of the real dialog over AT-SPI share: their list of failures, the tree as a
screen reader walks it, and waiting for a window or node to appear."""
import sys
import time

import pyatspi

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def descendants(node):
    """The nodes under node that are on screen: a hidden control (the Cancel of a build with
    the progress display, between attempts) is in the tree too, and a screen reader skips it."""
    for child in node:
        if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        yield child
        yield from descendants(child)


def wait_for(what, find, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)  # between looks, not a wait for the event
    sys.exit("FAIL: %s did not appear over AT-SPI in %d s" % (what, seconds))


def find_window(title):
    """The shown top-level window of that title, of any program on the bus."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == title and \
                    window.getState().contains(pyatspi.STATE_SHOWING):
                return window
    return None


def report_failures(passed):
    """Prints each failure and ends with status 1, or prints passed."""
    if failures:
        for failure in failures:
            print("FAIL:", failure)
        sys.exit(1)
    print("PASS:", passed)
