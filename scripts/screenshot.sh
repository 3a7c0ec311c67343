#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's picture of the crash dialog: runs an already built crashreporter under a
# virtual X server with a sample report file, captures its window and closes it with Escape.
#   scripts/screenshot.sh [PROGRAM] [OUTPUT]
# PROGRAM defaults to build/default/app/crashreporter, OUTPUT to docs/dialog.png. A PROGRAM
# ending in .exe (build/windows-cross/app/crashreporter.exe) runs under Wine, in a Wine desktop
# that gives the window its title bar and icon.
# Needs Xvfb, xdotool and ImageMagick's import (scripts/install-deps.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath -m "${1:-$root/build/default/app/crashreporter}")"
output="$(realpath -m "${2:-$root/docs/dialog.png}")"
title="Orvane crash reporter"

if [ ! -x "$program" ]; then
    echo "screenshot: no program at $program; build it first (cmake --preset default && cmake --build --preset default)" >&2
    exit 1
fi
if [ -z "${SCREENSHOT_DISPLAY_READY:-}" ]; then
    exec env SCREENSHOT_DISPLAY_READY=1 "$root/scripts/with-display.sh" 800x600x24 "$0" "$program" "$output"
fi

work="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

reports="$work/Orvane Studio/CrashReports"
mkdir -p "$reports"
printf 'MDMP' > "$reports/3f2a9c1e.dmp"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

description="The program stopped while I was exporting a large project."
if [[ $program == *.exe ]]; then
    "$(dirname "$program")/../wine-run.sh" --display explorer /desktop=shot,800x600 \
        "Z:${program//\//\\}" "Orvane Studio" "4.2.1" "Windows 10" "en" \
        "Z:${reports//\//\\}" "3f2a9c1e" "$description" "1" &
else
    QT_QPA_PLATFORM=xcb "$program" "Orvane Studio" "4.2.1" "Debian GNU/Linux 12" "en" \
        "$reports" "3f2a9c1e" "$description" "1" &
fi
pid=$!

. "$root/scripts/window-lookup.sh"
window="$(window "$title")"
[ -n "$window" ] || { echo "screenshot: the dialog did not appear" >&2; exit 1; }
sleep 1 # let the first paint land
mkdir -p "$(dirname "$output")"
if [[ $program == *.exe ]]; then
    # The Wine desktop around the window is one colour, which trimming takes away.
    import -window root "$output" && convert "$output" -trim +repage "$output"
else
    import -window "$window" "$output"
fi

# Escape rejects the dialog; the program then ends and removes the sample report file.
xdotool windowfocus --sync "$window" key Escape
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "screenshot: the dialog did not close on Escape" >&2
    exit 1
fi
wait "$pid" || { echo "screenshot: the program exited with status $?" >&2; exit 1; }
pid=""
[ ! -e "$reports/3f2a9c1e.dmp" ] || { echo "screenshot: the report file was not removed" >&2; exit 1; }
echo "screenshot: wrote $output"
