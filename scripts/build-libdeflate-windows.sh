#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds, once, the static libdeflate for 64-bit Windows that the Windows build's gzip upload
# links: Debian's own libdeflate source (the same version as Debian's libdeflate-dev) cross-
# built with Debian's mingw-w64 through its own Makefile. Prints the folder it is in on its
# last line.
#
# Like Qt, it goes into a cache folder outside the work tree named after the version, built
# in a scratch folder and moved into place only when whole (scripts/cached-build.sh).
# "--where" only prints the folder. Beside it, in source/, it keeps Debian's source package it
# was built from, which a maker offers with the program; a complete folder without it gets it
# fetched, without a rebuild.
set -euo pipefail
cd "$(dirname "$0")/.."

version=1.14
source_package=libdeflate
cross=x86_64-w64-mingw32

# Complete only with the kept source beside it.
cached_build_also=source
. scripts/cached-build.sh
cached_build_begin "build-libdeflate-windows: libdeflate $version for Windows" \
    "libdeflate-$version-win64-static" "$@"

# A libdeflate built already gets the very version it was built from; a new build the mirror's.
wanted=$source_package
[ -f "$stamp" ] && wanted+="=$(sed -n "s/^$source_package //p" "$stamp")"
debian_version=$(scripts/fetch-debian-source.sh "$wanted" "$work")
case $debian_version in
    "$version"-*) ;;
    *) echo "build-libdeflate-windows: the mirror has $source_package $debian_version, not $version" >&2; exit 1 ;;
esac
if [ -f "$stamp" ]; then
    mv "$work/package" "$prefix/source"
    echo "build-libdeflate-windows: kept the source of libdeflate $debian_version beside it: $prefix/source" >&2
    echo "$prefix"
    exit 0
fi

# Only the static library and its header: the program links it in, so no DLL is shipped. The
# Makefile names it for Windows as libdeflatestatic.lib; it is an ar archive, installed under
# the name the build looks for on every platform.
echo "build-libdeflate-windows: building libdeflate $debian_version for Windows" >&2
make -s -C "$work/src" -j "$jobs" CC=$cross-gcc-posix AR=$cross-ar libdeflatestatic.lib \
    >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
mkdir -p "$work/root/include" "$work/root/lib"
cp "$work/src/libdeflate.h" "$work/root/include/"
cp "$work/src/libdeflatestatic.lib" "$work/root/lib/libdeflate.a"
cp "$work/src/COPYING" "$work/root/"
mv "$work/package" "$work/root/source"

echo "build-libdeflate-windows: libdeflate $debian_version for Windows built" >&2
cached_build_finish "$work/root" "$source_package $debian_version"
