#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages needed to build, test and demonstrate the reporter, and to
# cross-build Qt and the reporter for Windows and test them under Wine.
# Only what is missing is installed, so a prepared machine pays nothing for the check.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qtbase5-dev qttools5-dev-tools
    libcurl4-openssl-dev
    libmicrohttpd-dev libcpp-httplib-dev libssl-dev nlohmann-json3-dev
    libgtest-dev
    clang-14 libclang-rt-14-dev
    xvfb xdotool x11-utils stress-ng imagemagick librsvg2-bin fonts-dejavu-core
    openssl ca-certificates iproute2 tzdata
    python3 dpkg-dev make git
    zlib1g-dev libdeflate-dev
    g++-mingw-w64-x86-64-posix googletest wine64 libgnutls30 fonts-wine libz-mingw-w64-dev
    python3-pefile icoutils python3-pil osslsigncode wixl
    qtattributionsscanner-qt5
    file debootstrap lintian
    at-spi2-core python3-pyatspi dbus-x11
    shellcheck clang-format-14
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: need root or sudo for: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
