#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fetches Debian's source package PACKAGE (or PACKAGE=VERSION, that very version) into
# WORK/package (the .dsc and its tarballs, as they are kept) and unpacks it, with Debian's
# patches applied, into WORK/src; prints the package's Debian version. WORK is a scratch folder.
#   fetch-debian-source.sh PACKAGE[=VERSION] WORK
# A private apt configuration holds deb-src entries for the mirrors this machine already uses,
# with lists of their own, so the system's apt configuration and lists stay as they are.
set -euo pipefail

package=$1 work=$2
name=${package%%=*}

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
echo "fetch-debian-source: fetching Debian's $package" >&2
apt-get "${apt_options[@]}" -qq update
mkdir "$work/package"
(cd "$work/package" && apt-get "${apt_options[@]}" -qq --download-only source "$package")
dsc=$(ls "$work"/package/"$name"_*.dsc)
# dpkg-source applies Debian's patches; some are security fixes to code built from it.
dpkg-source --no-check -x "$dsc" "$work/src" >/dev/null
sed -n 's/^Version: //p' "$dsc"
