#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the icon SVG into the PNG the build makes the window icon and the Windows program
# icon from (CRASHREPORTER_ICON's default), at the largest size the build needs. Run after
# editing mosaique.svg and commit the output; the build itself does not need rsvg-convert.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
rsvg-convert -w 256 -h 256 "$here/mosaique.svg" -o "$here/mosaique.png"
