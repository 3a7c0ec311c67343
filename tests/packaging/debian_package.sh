#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian package of a build with CPack, checks it with lintian (no error allowed),
# installs it with apt-get into a fresh Debian 12 root, which fetches its dependencies from
# Debian's archive, and starts the installed program there, without a display: it must give
# its usage line and exit code 1; the package carries the build's VERSION-RELEASE; the libcurl it opens at the first upload must be there too,
# though no loader's scan could see it. The fresh root is made once with debootstrap and kept in the
# cache folder (CRASHREPORTER_CACHE, default ~/.cache); each run unpacks a copy of it.
#
#   debian_package.sh CPACK BUILD_DIR PACKAGE_NAME PROGRAM_NAME CURL_LIBRARY VERSION
set -euo pipefail
cpack=$1
build=$2
package=$3
program=$4
curl=$5
version=$6

# Making a root and entering it need root's rights.
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: debootstrap and chroot need root; run this test as root"
    exit 77
fi
for tool in debootstrap lintian unshare; do
    command -v "$tool" >/dev/null ||
        { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/make_package.sh"
deb=$(make_package "$cpack" "$build" DEB "$scratch/package" "${package}_${version}_*.deb")
found=$(dpkg-deb -f "$deb" Version)
[ "$found" = "$version" ] || { echo "FAIL: the package's version is $found, not $version" >&2; exit 1; }

lintian --fail-on error "$deb" || { echo "FAIL: lintian found errors" >&2; exit 1; }

cache=${CRASHREPORTER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}}/crashreporter
base=$cache/debian-bookworm-minbase.tar
mkdir -p "$cache"
# Tests of other builds may want the root at the same time; one of them makes it.
(
    flock 9
    if [ ! -f "$base" ]; then
        echo "making a fresh Debian 12 root for $base (once, a minute or two)"
        made=$(mktemp -d "$cache/.debian-root.XXXXXX")
        debootstrap --variant=minbase bookworm "$made/root" http://deb.debian.org/debian \
            >"$made/debootstrap.log" 2>&1 ||
            { tail -20 "$made/debootstrap.log" >&2; rm -rf "$made"; exit 1; }
        tar -C "$made/root" -cf "$made/root.tar" .
        mv "$made/root.tar" "$base"
        rm -rf "$made"
    fi
) 9>"$base.lock" || { echo "FAIL: debootstrap" >&2; exit 1; }

root=$scratch/root
mkdir "$root"
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
# A mount namespace of its own, so the root's /proc goes away with the test. Where the machine's
# own root is no mount point (a machine that is itself a chroot), the namespace's mounts cannot
# be made private: it then keeps the parent's propagation, and the /proc is unmounted on the way
# out.
propagation=private
unshare --mount --propagation private true 2>/dev/null || propagation=unchanged
in_root() {
    # shellcheck disable=SC2016 # expanded by the inner sh, with the root as its $0
    unshare --mount --propagation "$propagation" --fork sh -c \
        'mount -t proc proc "$0/proc" || exit 1; status=0; chroot "$0" "$@" || status=$?; umount "$0/proc"; exit $status' \
        "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"
}
{ in_root apt-get update -qq >"$scratch/apt.log" 2>&1 &&
    in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" \
        >>"$scratch/apt.log" 2>&1; } ||
    { cat "$scratch/apt.log" >&2; echo "FAIL: apt-get install of the package" >&2; exit 1; }

status=0
output=$(in_root "$program" --help 2>&1) || status=$?
expected="usage: $program PRODUCT VERSION OS LANGUAGE DUMP_DIRECTORY DUMP_NAME [DESCRIPTION [UPLOAD_FLAG]]"
{ [ "$status" -eq 1 ] && [ "$output" = "$expected" ]; } ||
    { echo "FAIL: $program --help gave exit code $status and:"$'\n'"$output" >&2; exit 1; }
libraries=$(in_root ldconfig -p)
grep -q "^[[:space:]]*$curl " <<<"$libraries" ||
    { echo "FAIL: the package brought no $curl" >&2; exit 1; }
echo "PASS: $(basename "$deb") passes lintian, installs in a fresh Debian 12 with $curl and gives its usage line"
