#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds, once, the static Qt 5 for 64-bit Windows that the Windows build of the reporter and
# of its dialog tests links: Debian's own qtbase source (the same Qt as on Linux, with Debian's
# patches) cross-built with Debian's mingw-w64. Prints the folder it is in on its last line.
#
# The Qt goes into a cache folder outside the work tree whose name says the Qt version and a
# hash of the configure options; when that folder is complete, nothing is done. It is built
# and installed in a scratch folder and moved into place only when whole, with a stamp
# written last, so a failed or interrupted build never looks like a finished one.
#
# Beside the built Qt, in source/, the script keeps Debian's source package it was built from
# (the .dsc and its tarballs) and the configure options: the LGPL-3.0 asks whoever ships a
# program with this Qt linked in to convey that source too. A complete Qt whose folder lacks
# them gets them fetched, without a rebuild.
#
# CRASHREPORTER_CACHE (default ~/.cache or XDG_CACHE_HOME) is where the cache lives; JOBS
# (default: every core) limits the build's parallel jobs. "--where" only prints the folder.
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
    -xplatform win32-g++ -device-option CROSS_COMPILE=$cross-
    "QMAKE_CC=$cross-gcc-posix" "QMAKE_CXX=$cross-g++-posix"
    "QMAKE_LINK=$cross-g++-posix" "QMAKE_LINK_C=$cross-gcc-posix"
    -nomake examples -nomake tests
    -no-feature-tabletevent -qt-freetype -qt-zlib -qt-libpng -no-libjpeg -qt-pcre
    -no-opengl -no-dbus -no-icu -no-openssl -no-sql-sqlite -no-sql-odbc
    -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
)

cache_root=${CRASHREPORTER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}}/crashreporter
options_hash=$(printf '%s\n' "${configure_options[@]}" | sha256sum | cut -c1-12)
prefix=$cache_root/qt-$qt_version-win64-static-$options_hash
stamp=$prefix/.complete
[ "${1:-}" = --where ] && { echo "$prefix"; exit 0; }

kept_source=$prefix/source
if [ -f "$stamp" ] && [ -d "$kept_source" ]; then
    echo "build-qt-windows: Qt $qt_version for Windows is ready ($(cat "$stamp"))" >&2
    echo "$prefix"
    exit 0
fi

scripts/install-deps.sh
jobs=${JOBS:-$(nproc)}
started=$(date +%s)
mkdir -p "$cache_root"
work=$(mktemp -d "$cache_root/.qt-build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A private apt configuration: deb-src entries for the mirrors this machine already uses,
# with lists of their own, so the system's apt configuration and lists stay as they are.
apt_dir=$work/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
else
    : >"$apt_dir/sources.list"
fi
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Debug::NoLocking=1"
)
# Run as root, apt fetches as its own user, who may not enter the cache's folder (a home).
[ "$(id -u)" -eq 0 ] && apt_options+=(-o "APT::Sandbox::User=root")
# A Qt built already gets the very version it was built from; a new build the mirror's.
wanted=$source_package
[ -f "$stamp" ] && wanted+="=$(sed -n "s/^$source_package \([^,]*\),.*/\1/p" "$stamp")"
echo "build-qt-windows: fetching Debian's $wanted" >&2
apt-get "${apt_options[@]}" -qq update
mkdir "$work/package"
(cd "$work/package" && apt-get "${apt_options[@]}" -qq --download-only source "$wanted")
dsc=$(ls "$work"/package/${source_package}_*.dsc)
debian_version=$(sed -n 's/^Version: //p' "$dsc")
case $debian_version in
    "$qt_version"+*) ;;
    *) echo "build-qt-windows: the mirror has $source_package $debian_version, not $qt_version" >&2; exit 1 ;;
esac

# The source package and the options as they were used, moved in whole like the Qt itself.
keep_source() {
    printf '%s\n' "${configure_options[@]}" >"$work/package/configure-options.txt"
    mv "$work/package" "$kept_source"
}

if [ -f "$stamp" ]; then
    keep_source
    echo "build-qt-windows: kept the source of Qt $debian_version beside it: $kept_source" >&2
    echo "$prefix"
    exit 0
fi

# dpkg-source applies Debian's patches; some are security fixes to code built here.
dpkg-source --no-check -x "$dsc" "$work/src" >/dev/null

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

rm -rf "$prefix"
mv "$work/root$prefix" "$prefix"
keep_source
elapsed=$(($(date +%s) - started))
echo "$source_package $debian_version, built in ${elapsed} s with $jobs jobs" >"$stamp"
echo "build-qt-windows: Qt $debian_version for Windows built in $((elapsed / 60)) min $((elapsed % 60)) s: $prefix" >&2
echo "$prefix"
