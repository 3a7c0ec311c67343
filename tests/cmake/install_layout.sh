#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Runtime component of a build into a scratch prefix and checks that it holds the
# program, its licence and the third-party notices, and nothing else.
#
#   install_layout.sh CMAKE BUILD_DIR PROGRAM_FILE_NAME PACKAGE_NAME
set -euo pipefail
cmake=$1
build=$2
program=$3
package=$4

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --component Runtime --prefix "$prefix" >/dev/null
expected=$(printf '%s\n' "bin/$program" "share/doc/$package/LICENSE" \
    "share/doc/$package/THIRD-PARTY-NOTICES.md" | sort)
found=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$found" = "$expected" ] || { echo "FAIL: installed files:"$'\n'"$found" >&2; exit 1; }
grep -q "The Orvane crash reporter developers" "$prefix/share/doc/$package/LICENSE"
echo "PASS: program, licence and notices installed"
