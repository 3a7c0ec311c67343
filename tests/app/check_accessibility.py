# SPDX-License-Identifier: MIT
"""The real crash dialog as a screen reader sees it: started on the X display in $DISPLAY with
the session's accessibility bus, its tree read over AT-SPI (as Orca reads it) and its focus
followed while X11 Tab presses walk the form.

    check_accessibility.py CRASHREPORTER LANGUAGE UPLOADS_ALLOWED DETAILS PRIVACY [CATALOGUE.ts]

DETAILS and PRIVACY are 1 when the build shows the Details button (CRASHREPORTER_SHOW_DETAILS)
and the privacy policy's link (CRASHREPORTER_PRIVACY_URL), 0 otherwise.

Every text box must carry a name and the label that names it must point to it (label-for) and
back (labelled-by); the buttons keep their texts; the focus starts where the first key is
wanted and Tab visits every control in reading order, in and out of the description box."""
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi
from xml.etree import ElementTree

from atspi_tree import check, descendants, find_window, report_failures, wait_for

# The form's source texts; a catalogue given on the command line turns them into its language.
SOURCE_TEXTS = {
    "title": os.environ.get("CRASHREPORTER_DIALOG_TITLE", "Orvane crash reporter"), "report": "Report file:", "email": "Email:",
    "prompt": "Please describe what you were doing in the software when this error occured:",
    "hint": "(Your email is important if we need to contact you)",
    "path": "Path of the crash report file", "upload": "Upload", "close": "Close",
    "details": "Details…", "privacy": "Privacy policy",
}
# The contexts of the catalogue that hold them: the form's, the dialog's own, the link's.
CONTEXTS = ("Dialog", "ZCrashReporter", "PrivacyLink")


def translated(catalogue):
    if catalogue is None:
        return dict(SOURCE_TEXTS)
    tree = ElementTree.parse(catalogue)
    translations = {m.findtext("source"): m.findtext("translation")
                    for context in CONTEXTS
                    for m in tree.iterfind("context[name='%s']/message" % context)}
    # A maker's title has no translation and shows as it is.
    return {key: translations.get(text, text) if key == "title" else translations[text]
            for key, text in SOURCE_TEXTS.items()}


def targets(node, relation_type):
    return [relation.getTarget(i) for relation in node.getRelationSet()
            if relation.getRelationType() == relation_type
            for i in range(relation.getNTargets())]


def focused(nodes):
    return [node for node in nodes if node.getState().contains(pyatspi.STATE_FOCUSED)]


def main():
    reporter, language, uploads = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
    details, privacy = sys.argv[4] == "1", sys.argv[5] == "1"
    texts = translated(sys.argv[6] if len(sys.argv) > 6 else None)
    # The accessibility bus and its registry are started before the program: Qt announces
    # the program to the registry once, at its start, and one that comes while the registry
    # is still starting up is never listed (seen under load).
    pyatspi.Registry.getDesktop(0).childCount
    with tempfile.TemporaryDirectory() as work:
        program = subprocess.Popen([reporter, "Orvane Studio", "2.4.1", "Linux", language, work,
                                    "e2e", "", "1" if uploads else "0"], cwd=work)
        try:
            dialog = wait_for("the dialog", lambda: find_window(texts["title"]))
            # The tree is complete once the last widget, Close, is in it.
            wait_for("the form", lambda: next(
                (n for n in descendants(dialog) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON
                 and n.name == texts["close"]), None))
            check_tree(dialog, texts, details)
            check_focus(dialog, texts, uploads, details, privacy)
        finally:
            program.terminate()
            program.wait(timeout=10)
    report_failures("%s, uploads %s: names, relations and focus order" %
                    (language, "allowed" if uploads else "refused"))


def labelled_boxes(dialog, texts):
    """The three boxes in reading order, each with the label that should name it."""
    nodes = list(descendants(dialog))
    boxes = [n for n in nodes if n.getRole() == pyatspi.ROLE_TEXT]
    labels = {n.name: n for n in nodes if n.getRole() == pyatspi.ROLE_LABEL}
    if not check(len(boxes) == 3, "expected three text boxes, found %d" % len(boxes)):
        return []
    return list(zip(boxes, [labels.get(texts[k]) for k in ("report", "email", "prompt")],
                    ("report", "email", "prompt")))


def check_tree(dialog, texts, details):
    descriptions = {"report": texts["path"], "email": texts["hint"], "prompt": ""}
    for box, label, key in labelled_boxes(dialog, texts):
        if not check(label is not None, "no label '%s'" % texts[key]):
            continue
        check(box.name == texts[key], "the %s box is named '%s'" % (key, box.name))
        check(box.description == descriptions[key],
              "the %s box is described as '%s'" % (key, box.description))
        check(targets(label, pyatspi.RELATION_LABEL_FOR) == [box],
              "the label '%s' is not the label for its box" % label.name)
        check(targets(box, pyatspi.RELATION_LABELLED_BY) == [label],
              "the %s box is not labelled by '%s'" % (key, label.name))
    buttons = [n.name for n in descendants(dialog) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    expected = [texts["upload"]] + ([texts["details"]] if details else []) + [texts["close"]]
    check(buttons == expected, "the buttons are named %s" % buttons)


def check_focus(dialog, texts, uploads, details, privacy):
    shown = list(descendants(dialog))
    boxes = [n for n in shown if n.getRole() == pyatspi.ROLE_TEXT]
    buttons = {n.name: n for n in shown if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
    links = [n for n in shown if n.getRole() != pyatspi.ROLE_TEXT and n.name == texts["privacy"]]
    if not check(len(boxes) == 3 and len(links) == (1 if privacy else 0),
                 "expected three boxes and %d links, found %d and %d" %
                 (1 if privacy else 0, len(boxes), len(links))):
        return
    report, email, description = boxes
    upload, close = buttons[texts["upload"]], buttons[texts["close"]]
    nodes = boxes + list(buttons.values()) + links
    names = {id(report): "report", id(email): "email", id(description): "description",
             id(upload): "upload", id(close): "close"}
    # In reading order along the row of buttons: Upload, the link, Details, Close.
    order = [description, upload]
    if privacy:
        order.append(links[0])
        names[id(links[0])] = "privacy link"
    if details:
        order.append(buttons[texts["details"]])
        names[id(buttons[texts["details"]])] = "details"
    order += [close, report, email]
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                             "^%s$" % re.escape(texts["title"])], check=True, capture_output=True,
                            text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)

    def expect_focus(node, after):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            now = focused(nodes)
            if now == [node]:
                return True
            time.sleep(0.05)  # between looks, not a wait for the event
        return check(False, "after %s the focus is on %s, not %s" %
                     (after, [names.get(id(n), n.name) for n in now], names[id(node)]))

    if not uploads:
        # Only the description and Close take the focus once the rest is disabled.
        expect_focus(close, "start")
        return
    expect_focus(email, "start")
    for node in order:
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        if not expect_focus(node, "Tab"):
            return
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    expect_focus(description, "Tab")
    subprocess.run(["xdotool", "key", "shift+Tab"], check=True)
    expect_focus(email, "Shift+Tab from the description")
    text = description.queryText()
    check(text.characterCount == 0, "Tab typed into the description: %r" %
          text.getText(0, -1))


if __name__ == "__main__":
    main()
