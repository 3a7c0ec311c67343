#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The launcher tests that start the real crashreporter.exe, whose dialog needs a display: on
# Xvfb, alone, in a Wine session of their own (Wine's desktop process keeps the display of the
# session's first program).
#
#   windows_reporter.sh WINE_RUN TEST_PROGRAM
set -euo pipefail
if [ -z "${REPORTER_DISPLAY_READY:-}" ]; then
    exec env REPORTER_DISPLAY_READY=1 "$(dirname "$0")/../../scripts/with-display.sh" 1024x768x24 "$0" "$@"
fi
wine_run=$1
"$wine_run" --settle
trap '"$wine_run" --settle' EXIT
"$wine_run" --display "$2"
