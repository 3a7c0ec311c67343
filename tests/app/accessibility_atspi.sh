#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a check of the program over AT-SPI (check_accessibility.py, the crash dialog,
# check_details.py, its Details window, or check_pending_accessibility.py, the pending window)
# on a display and a session bus of its own, which start the accessibility bus (at-spi2-core)
# on first use, as a desktop session does for Orca.
#
#   accessibility_atspi.sh CHECK.py ARGUMENT...
set -euo pipefail
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
# The accessibility bus keeps its socket in the runtime folder, one bus per test.
export XDG_RUNTIME_DIR=$runtime HOME=$runtime
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none
# The system's own Python, where Debian's python3-pyatspi lives.
"$(dirname "$0")/../../scripts/with-display.sh" 1280x1024x24 dbus-run-session -- \
    /usr/bin/python3 "$(dirname "$0")/$1" "${@:2}"
