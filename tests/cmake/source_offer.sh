#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Source component of a build into a scratch prefix and checks that it rebuilds
# that program: SOURCE.md with the build's settings, the reporter's source as the tree is now,
# and, with a static Qt, Debian's source package of the very Qt version that was built, whole.
#
#   source_offer.sh CMAKE BUILD_DIR SOURCE_DIR [QT_PREFIX]
cmake=$1
build=$2
source_dir=$3
qt_prefix=${4:-}
# shellcheck source-path=SCRIPTDIR source=checks.sh
. "$(dirname "$0")/checks.sh"
prefix=$scratch

"$cmake" --install "$build" --component Source --prefix "$prefix" >/dev/null || exit 1
folder=$prefix/share/CrashReporter/source
[ -f "$folder/SOURCE.md" ] || { echo "FAIL: no SOURCE.md" >&2; exit 1; }
url=$(sed -n 's/^CRASHREPORTER_REPORT_URL:STRING=//p' "$build/CMakeCache.txt")
grep -qF -- "-DCRASHREPORTER_REPORT_URL=$url\"" "$folder/SOURCE.md" ||
    fail settings "SOURCE.md does not give the build's report URL $url"

archives=("$folder"/crashreporter-*-source.tar.gz)
[ -f "${archives[0]}" ] || { echo "FAIL: no source archive in $folder" >&2; exit 1; }
unpacked=$prefix/unpacked
mkdir "$unpacked" && tar xzf "${archives[0]}" -C "$unpacked" || exit 1
for file in CMakeLists.txt app/main.cpp dialog/ZCrashReporter.cpp submit/CMakeLists.txt LICENSE; do
    cmp -s "$source_dir/$file" "$unpacked"/crashreporter-*/"$file" ||
        fail archive "the archive's $file differs from the tree's, or is missing"
done

if [ -n "$qt_prefix" ]; then
    dsc=("$folder"/qtbase-opensource-src_*.dsc)
    [ -f "${dsc[0]}" ] || { echo "FAIL: no Qt source package in $folder" >&2; exit 1; }
    version=$(sed -n 's/^Version: //p' "${dsc[0]}")
    grep -q "^qtbase-opensource-src $version," "$qt_prefix/.complete" ||
        fail version "the source package is $version, the Qt was built from: $(cat "$qt_prefix/.complete")"
    # Every file the .dsc names, with its checksum.
    checked=$(cd "$folder" && sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)/\1  \2/p' \
        "${dsc[0]}" | sha256sum -c 2>&1) || fail checksums "the source package is not whole: $checked"
    [ "$(echo "$checked" | grep -c ': OK$')" -ge 2 ] || fail checksums "the .dsc names no tarballs: $checked"
    # The options' hash names the Qt's folder, so the kept options are the ones it was built with.
    hash=$(sha256sum <"$folder/configure-options.txt" | cut -c1-12)
    [ "${qt_prefix##*-}" = "$hash" ] ||
        fail options "the configure options beside the Qt source hash to $hash, not to its folder's name"
fi

passed "source folder with SOURCE.md, the reporter's source${qt_prefix:+ and the source package of Qt}"
