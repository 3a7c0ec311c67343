#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the icon SVG into the files the build embeds: the 128 px window icon of the dialog
# and the seven-image program icon for Windows. Run after editing mosaique.svg and commit the
# outputs; the build itself does not need rsvg-convert.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rsvg-convert -w 128 -h 128 "$here/mosaique.svg" -o "$root/dialog/UI/mosaique.png"

sizes=(16 32 48 64 128 256 512)
pngs=()
for s in "${sizes[@]}"; do
    rsvg-convert -w "$s" -h "$s" "$here/mosaique.svg" -o "$work/$s.png"
    pngs+=("$work/$s.png")
done
python3 "$here/pack_ico.py" "$root/app/crashreporter.ico" "${pngs[@]}"
