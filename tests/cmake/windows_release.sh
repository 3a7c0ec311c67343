#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program with the windows-release preset in a scratch folder, as a maker does, and
# checks what a maker ships: at most 20 MB, no debug sections, no test platform plugin, the
# maker's names (non-ASCII and a quote among them) in the version record. The preset's own
# configure with the example settings warns about them, as the Linux release does.
#
#   windows_release.sh CMAKE SOURCE_DIR OBJDUMP PYTHON
cmake=$1
source_dir=$2
objdump=$3
python=$4
# shellcheck source-path=SCRIPTDIR source=checks.sh
. "$(dirname "$0")/checks.sh"

cd "$source_dir" || exit 1
"$cmake" --preset windows-release -B "$scratch/defaults" >"$scratch/defaults.log" 2>&1 ||
    { cat "$scratch/defaults.log" >&2; exit 1; }
grep -A3 "^CMake Warning" "$scratch/defaults.log" | grep -q "example settings" ||
    fail defaults "the example settings gave no warning: $(cat "$scratch/defaults.log")"

title='Zoë "Studio" crash reporter'
company='Société Zoë Ltd.'
build=$scratch/maker
"$cmake" --preset windows-release -B "$build" \
    -DCRASHREPORTER_REPORT_URL=https://crash.orvane.test/upload.php \
    -DCRASHREPORTER_SUPPORT_EMAIL=crash-reports@orvane.test \
    -DCRASHREPORTER_WEBSITE=https://www.orvane.test/support \
    "-DCRASHREPORTER_WINDOW_TITLE=$title" "-DCRASHREPORTER_COMPANY_NAME=$company" \
    -DCRASHREPORTER_PROGRAM_NAME=zoe-crash-report -DCRASHREPORTER_PACKAGE_VERSION=4.2.1 \
    >"$scratch/maker.log" 2>&1 ||
    { cat "$scratch/maker.log" >&2; exit 1; }
! grep -q "^CMake Warning" "$scratch/maker.log" || fail settings "warning with a maker's settings: $(cat "$scratch/maker.log")"
"$cmake" --build "$build" -j 4 --target crashreporter >"$scratch/build.log" 2>&1 ||
    { tail -n 40 "$scratch/build.log" >&2; exit 1; }

program=$build/app/zoe-crash-report.exe
"$python" "$source_dir/tests/app/check_resources.py" "$program" "$build/branding/window-icon.png" \
    "$company" "$title" 4.2.1 || fail resources "the maker's names are not in the program"
size=$(stat -c %s "$program")
[ "$size" -le $((20 * 1024 * 1024)) ] || fail size "the program has $size bytes, over 20 MB"
debug_sections=$("$objdump" -h "$program" | awk '$2 ~ /^\.debug_/ { print $2 }')
[ -z "$debug_sections" ] || fail sections "debug sections: $(echo "$debug_sections" | tr '\n' ' ')"
# The plugin's class name is in its metadata, which stripping keeps.
! grep -q QOffscreenIntegrationPlugin "$program" || fail plugins "the offscreen platform plugin is linked in"

passed "windows-release: $size bytes, no debug sections, no offscreen plugin, the maker's names"
