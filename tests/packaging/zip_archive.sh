#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the ZIP archive of a Windows build with CPack and checks what it holds: exactly what the
# Runtime component installs (which cmake.install_layout pins down), under one folder, the
# program stripped of its debug information.
#
#   zip_archive.sh CPACK CMAKE OBJDUMP BUILD_DIR PACKAGE_NAME PROGRAM_FILE_NAME
set -euo pipefail
cpack=$1
cmake=$2
objdump=$3
build=$4
package=$5
program=$6

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/make_package.sh"
archive=$(make_package "$cpack" "$build" ZIP "$scratch/package" "${package}-*-win64.zip")

top=$(basename "$archive" .zip)
"$cmake" --install "$build" --component Runtime --prefix "$scratch/installed" >/dev/null
expected=$(cd "$scratch/installed" && find . -type f | sed "s|^\./|$top/|" | sort)
python3 -m zipfile -e "$archive" "$scratch/unpacked"
found=$(cd "$scratch/unpacked" && find . -type f | sed 's|^\./||' | sort)
[ "$found" = "$expected" ] || { echo "FAIL: the archive holds:"$'\n'"$found" >&2; exit 1; }
# objdump reads the long section names (.debug_info) that the file keeps in its string table.
sections=$("$objdump" -h "$scratch/unpacked/$top/bin/$program") ||
    { echo "FAIL: objdump cannot read $program" >&2; exit 1; }
if grep -q '[[:space:]]\.debug' <<<"$sections"; then
    echo "FAIL: $program keeps debug information:"$'\n'"$sections" >&2
    exit 1
fi
echo "PASS: $(basename "$archive") holds the stripped program and its documents"
