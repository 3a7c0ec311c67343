#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the ZIP archives of a Windows build with CPack and checks what they hold, each exactly
# what its component installs, under one folder named after the program's archive, so that
# they unpack into one tree: the program's (the Runtime component, which
# cmake.install_layout pins down), the program stripped of its debug information; and the
# launcher's SDK (the Development component), against which a host written in C builds with the
# build's cross toolchain, finding it through CMAKE_PREFIX_PATH, and runs under Wine
# (tests/cmake/launcher_package.sh).
#
#   zip_archive.sh CPACK CMAKE OBJDUMP BUILD_DIR PACKAGE_NAME PROGRAM_FILE_NAME GENERATOR
#                  TOOLCHAIN_FILE LINKER_FLAGS RUNNER
set -euo pipefail
cpack=$1
cmake=$2
objdump=$3
build=$4
package=$5
program=$6
generator=$7
toolchain=$8
linker_flags=$9
runner=${10}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/make_package.sh"
archive=$(make_package "$cpack" "$build" ZIP "$scratch/package" "${package}-*-win64.zip")
sdk=$(find "$scratch/package" -maxdepth 1 -name "${package}-*-win64-sdk.zip")
[ -n "$sdk" ] || { echo "FAIL: cpack made no SDK archive" >&2; exit 1; }

top=$(basename "$archive" .zip)
unpack_component_archive "$cmake" "$build" Runtime "$archive" "$scratch/unpacked" "$top"
# objdump reads the long section names (.debug_info) that the file keeps in its string table.
sections=$("$objdump" -h "$scratch/unpacked/$top/bin/$program") ||
    { echo "FAIL: objdump cannot read $program" >&2; exit 1; }
if grep -q '[[:space:]]\.debug' <<<"$sections"; then
    echo "FAIL: $program keeps debug information:"$'\n'"$sections" >&2
    exit 1
fi

unpack_component_archive "$cmake" "$build" Development "$sdk" "$scratch/sdk" "$top"
"$(dirname "$0")/../cmake/launcher_package.sh" "$cmake" "$build" "$generator" "$toolchain" \
    "$linker_flags" "$runner" "$scratch/sdk/$top"
echo "PASS: $(basename "$archive") holds the stripped program and its documents, $(basename "$sdk") the launcher, which builds a host in C that runs"
