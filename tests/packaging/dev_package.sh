#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian packages of a build with CPack and checks the launcher's development package:
# lintian finds nothing in it, and a host written in C builds against the package unpacked into
# a scratch root (dpkg -x), finding it through CMAKE_PREFIX_PATH, and runs
# (tests/cmake/launcher_package.sh).
#
#   dev_package.sh CPACK CMAKE BUILD_DIR GENERATOR LINKER_FLAGS PACKAGE_NAME VERSION
set -euo pipefail
cpack=$1
cmake=$2
build=$3
generator=$4
linker_flags=$5
package=$6
version=$7

command -v lintian >/dev/null ||
    { echo "FAIL: lintian is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/make_package.sh"
deb=$(make_package "$cpack" "$build" DEB "$scratch/package" "${package}-dev_${version}_*.deb")
lintian_clean "$deb" ""
dpkg-deb -x "$deb" "$scratch/root"
"$(dirname "$0")/../cmake/launcher_package.sh" "$cmake" "$build" "$generator" "" \
    "$linker_flags" "" "$scratch/root/usr"
echo "PASS: $(basename "$deb") passes lintian and builds a host in C"
