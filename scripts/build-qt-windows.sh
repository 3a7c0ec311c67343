#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds, once, the static Qt 5 for 64-bit Windows that the Windows build of the reporter and
# of its dialog tests links: Debian's own qtbase source (the same Qt as on Linux, with Debian's
# patches) cross-built with Debian's mingw-w64. Prints the folder it is in on its last line.
#
# The Qt goes into a cache folder outside the work tree whose name says the Qt version and a
# hash of the configure options; when that folder is complete, nothing is done. It is built
# and installed in a scratch folder and moved into place only when whole (scripts/
# cached-build.sh). "--where" only prints the folder.
#
# Beside the built Qt, in source/, the script keeps Debian's source package it was built from
# (the .dsc and its tarballs) and the configure options: the LGPL-3.0 asks whoever ships a
# program with this Qt linked in to convey that source too. A complete Qt whose folder lacks
# them gets them fetched, without a rebuild.
set -euo pipefail
cd "$(dirname "$0")/.."

qt_version=5.15.8
source_package=qtbase-opensource-src
cross=x86_64-w64-mingw32

# The smallest Qt the program and its tests need: Core, Gui, Widgets and Test, with the
# windows platform plugin for the program and the offscreen one for tests. Debian's +dfsg
# tarball has no wintab sources, hence no tablet events; the offscreen plugin is built only
# with Qt's own FreeType.
configure_options=(
    -opensource -confirm-license -release -static
    -xplatform win32-g++ -device-option "CROSS_COMPILE=$cross-"
    "QMAKE_CC=$cross-gcc-posix" "QMAKE_CXX=$cross-g++-posix"
    "QMAKE_LINK=$cross-g++-posix" "QMAKE_LINK_C=$cross-gcc-posix"
    -nomake examples -nomake tests
    -no-feature-tabletevent -qt-freetype -qt-zlib -qt-libpng -no-libjpeg -qt-pcre
    -no-opengl -no-dbus -no-icu -no-openssl -no-sql-sqlite -no-sql-odbc
    -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
)

options_hash=$(printf '%s\n' "${configure_options[@]}" | sha256sum | cut -c1-12)
# Complete only with the kept source beside it.
cached_build_also=source
. scripts/cached-build.sh
cached_build_begin "build-qt-windows: Qt $qt_version for Windows" \
    "qt-$qt_version-win64-static-$options_hash" "$@"
started=$(date +%s)

# A Qt built already gets the very version it was built from; a new build the mirror's.
wanted=$source_package
[ -f "$stamp" ] && wanted+="=$(sed -n "s/^$source_package \([^,]*\),.*/\1/p" "$stamp")"
debian_version=$(scripts/fetch-debian-source.sh "$wanted" "$work")
case $debian_version in
    "$qt_version"+*) ;;
    *) echo "build-qt-windows: the mirror has $source_package $debian_version, not $qt_version" >&2; exit 1 ;;
esac

# The source package and the options as they were used, moved in whole like the Qt itself.
keep_source() {
    printf '%s\n' "${configure_options[@]}" >"$work/package/configure-options.txt"
    mv "$work/package" "$1/source"
}

if [ -f "$stamp" ]; then
    keep_source "$prefix"
    echo "build-qt-windows: kept the source of Qt $debian_version beside it: $prefix/source" >&2
    echo "$prefix"
    exit 0
fi

# A fresh build folder each time: a reconfigure in place makes the install rebuild everything.
# The install goes below a scratch root and then moves, whole, to the prefix it was built for.
# qmake is built during configure, with as many jobs as the rest.
mkdir "$work/build" "$work/root"
cd "$work/build"
echo "build-qt-windows: configuring Qt $debian_version for Windows" >&2
MAKEFLAGS=-j$jobs "$work/src/configure" -prefix "$prefix" "${configure_options[@]}" >configure.log 2>&1 ||
    { tail -n 40 configure.log >&2; exit 1; }
echo "build-qt-windows: building with $jobs jobs" >&2
make -s -j "$jobs" >build.log 2>&1 || { tail -n 40 build.log >&2; exit 1; }
make -s -j "$jobs" install INSTALL_ROOT="$work/root" >install.log 2>&1 ||
    { tail -n 40 install.log >&2; exit 1; }

keep_source "$work/root$prefix"
elapsed=$(($(date +%s) - started))
echo "build-qt-windows: Qt $debian_version for Windows built in $((elapsed / 60)) min $((elapsed % 60)) s: $prefix" >&2
cached_build_finish "$work/root$prefix" "$source_package $debian_version, built in ${elapsed} s with $jobs jobs"
