#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Runtime component of a build into a scratch prefix and checks that it holds the
# program, its licence, the third-party notices, the licence texts made from what the program
# links and, with CRASHREPORTER_SOURCE_URL, the written offer of the source, and nothing else;
# and that the Development component carries the launcher's licence in a folder of its own, as
# its Debian package does.
#
#   install_layout.sh CMAKE BUILD_DIR PROGRAM PACKAGE_NAME (PROGRAM relative to the prefix)
set -euo pipefail
cmake=$1
build=$2
program=$3
package=$4

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --component Runtime --prefix "$prefix" >/dev/null
docs=share/doc/$package
files=("$program" "$docs/LICENSE" "$docs/THIRD-PARTY-NOTICES.md" "$docs/THIRD-PARTY-LICENSES.txt")
# A build that names where the source is offered ships the written offer.
source_url=$(sed -n 's/^CRASHREPORTER_SOURCE_URL:STRING=//p' "$build/CMakeCache.txt")
[ -z "$source_url" ] || files+=("$docs/SOURCE-OFFER.txt")
expected=$(printf '%s\n' "${files[@]}" | sort)
found=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$found" = "$expected" ] || { echo "FAIL: installed files:"$'\n'"$found" >&2; exit 1; }
grep -q "The Orvane crash reporter developers" "$prefix/$docs/LICENSE"
[ -z "$source_url" ] || grep -qF "    $source_url" "$prefix/$docs/SOURCE-OFFER.txt"
# Qt, in every program, is under the LGPL-3.0, which asks for its text and the GPL-3.0's.
grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$prefix/$docs/THIRD-PARTY-LICENSES.txt"
grep -q "How to Apply These Terms to Your New Programs" "$prefix/$docs/THIRD-PARTY-LICENSES.txt"
# What this Linux program loads: Qt and libcurl, by their Debian copyright files.
grep -q "Copyright: .*The Qt Company" "$prefix/$docs/THIRD-PARTY-LICENSES.txt"
grep -q "Copyright: .*Daniel Stenberg" "$prefix/$docs/THIRD-PARTY-LICENSES.txt"

development=$(mktemp -d)
trap 'rm -rf "$prefix" "$development"' EXIT
"$cmake" --install "$build" --component Development --prefix "$development" >/dev/null
grep -q "The Orvane crash reporter developers" "$development/$docs-dev/LICENSE" ||
    { echo "FAIL: the Development component has no licence" >&2; exit 1; }
echo "PASS: program, licence, notices and licence texts installed; the launcher's licence too"
