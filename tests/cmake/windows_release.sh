#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program with the windows-release preset in a scratch folder, as a maker does, and
# checks what a maker ships: at most 20 MB, no debug sections, no test platform plugin, and a
# ZIP with the written offer of the source. The preset's configure stops without the offer's
# address, and with the example settings warns about them, as the Linux release does.
#
#   windows_release.sh CMAKE SOURCE_DIR OBJDUMP
cmake=$1
source_dir=$2
objdump=$3
# shellcheck source-path=SCRIPTDIR source=checks.sh
. "$(dirname "$0")/checks.sh"

cd "$source_dir" || exit 1
source_url=https://www.orvane.test/source/crash-reporter
if "$cmake" --preset windows-release -B "$scratch/no-offer" >"$scratch/no-offer.log" 2>&1; then
    fail offer "the configure passed without CRASHREPORTER_SOURCE_URL"
else
    grep -A2 "^CMake Error" "$scratch/no-offer.log" | grep -q "CRASHREPORTER_SOURCE_URL must be set" ||
        fail offer "the error does not ask for CRASHREPORTER_SOURCE_URL: $(cat "$scratch/no-offer.log")"
fi
"$cmake" --preset windows-release -B "$scratch/defaults" -DCRASHREPORTER_SOURCE_URL=$source_url \
    >"$scratch/defaults.log" 2>&1 ||
    { cat "$scratch/defaults.log" >&2; exit 1; }
grep -A3 "^CMake Warning" "$scratch/defaults.log" | grep -q "example settings" ||
    fail defaults "the example settings gave no warning: $(cat "$scratch/defaults.log")"

build=$scratch/maker
"$cmake" --preset windows-release -B "$build" \
    -DCRASHREPORTER_REPORT_URL=https://crash.orvane.test/upload.php \
    -DCRASHREPORTER_SUPPORT_EMAIL=crash-reports@orvane.test \
    -DCRASHREPORTER_WEBSITE=https://www.orvane.test/support \
    -DCRASHREPORTER_SOURCE_URL=$source_url >"$scratch/maker.log" 2>&1 ||
    { cat "$scratch/maker.log" >&2; exit 1; }
! grep -q "^CMake Warning" "$scratch/maker.log" || fail settings "warning with a maker's settings: $(cat "$scratch/maker.log")"
"$cmake" --build "$build" -j 4 --target package >"$scratch/build.log" 2>&1 ||
    { tail -n 40 "$scratch/build.log" >&2; exit 1; }
python3 -m zipfile -e "$build"/crashreporter-*-win64.zip "$scratch/zip" || exit 1
offer=$(cat "$scratch"/zip/*/share/doc/crashreporter/SOURCE-OFFER.txt)
grep -qF "    $source_url" <<<"$offer" || fail offer "the ZIP's SOURCE-OFFER.txt does not name $source_url: $offer"

program=$build/app/crashreporter.exe
size=$(stat -c %s "$program")
[ "$size" -le $((20 * 1024 * 1024)) ] || fail size "the program has $size bytes, over 20 MB"
debug_sections=$("$objdump" -h "$program" | awk '$2 ~ /^\.debug_/ { print $2 }')
[ -z "$debug_sections" ] || fail sections "debug sections: $(echo "$debug_sections" | tr '\n' ' ')"
# The plugin's class name is in its metadata, which stripping keeps.
! grep -q QOffscreenIntegrationPlugin "$program" || fail plugins "the offscreen platform plugin is linked in"

passed "windows-release: $size bytes, no debug sections, no offscreen plugin, the offer in the ZIP"
