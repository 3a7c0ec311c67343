#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The MSI of a Windows build under Wine, in a Wine prefix of its own, as an administrator
# deploys it: installed silently, it puts the Runtime component's files (those of the ZIP)
# into Program Files and an uninstall entry; the installed program runs; an MSI of a new release
# of that version, then one of a later version, replaces it, leaving one entry; removed
# silently, nothing of it is left.
#
#   msi.sh CMAKE BUILD_DIR WINE WINESERVER PROGRAM_FILE_NAME PACKAGE_NAME
cmake=$1 build=$2 wine=$3 wineserver=$4 program=$5 package=$6
# shellcheck source-path=SCRIPTDIR source=checks.sh
. "$(dirname "$0")/checks.sh"

export WINEPREFIX=$scratch/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='
unset DISPLAY WAYLAND_DISPLAY
trap '"$wineserver" -k 2>/dev/null; rm -rf "$scratch"' EXIT
# wine COMMAND...: runs it and waits until the prefix's session has settled, as msiexec
# finishes its work in the Windows Installer service after it returned.
wine() {
    "$wine" "$@"
    local status=$?
    "$wineserver" -w
    return $status
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The uninstall entries of the package: "VERSION PUBLISHER" a line.
entries() {
    wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' | awk -v name="$package" '
        function flush() { if (shown) print version " " publisher; shown = 0 }
        /^HKEY/ { flush() }
        $1 == "DisplayName" { shown = ($3 == name) }
        $1 == "DisplayVersion" { version = $3 }
        $1 == "Publisher" { sub(/^ *Publisher +REG_SZ +/, ""); publisher = $0 }
        END { flush() }'
}
folder=$WINEPREFIX/drive_c/Program\ Files/$package
# The strip writes the time into a Windows program's header, unless given one: the same for the
# MSI and the files it is compared with.
export SOURCE_DATE_EPOCH=1700000000

"$cmake" --build "$build" --target msi >"$scratch/msi.log" 2>&1 || { cat "$scratch/msi.log" >&2; exit 1; }
first=$(sed -n 's/^-- Made //p' "$scratch/msi.log")
version=$(sed -n 's/^CRASHREPORTER_PACKAGE_VERSION:STRING=//p' "$build/CMakeCache.txt")
release=$(sed -n 's/^CRASHREPORTER_PACKAGE_RELEASE:STRING=//p' "$build/CMakeCache.txt")
if [ "$(basename "$first")" != "$package-$version-$release-win64.msi" ] || [ ! -f "$first" ]; then
    echo "FAIL: no $package-$version-$release-win64.msi made: $(cat "$scratch/msi.log")" >&2
    exit 1
fi
# A rebuild of the same version, and the next version that Windows Installer tells apart (it
# compares three fields).
IFS=. read -r major minor patch _ <<<"$version"
later=$major.$minor.$((patch + 1))
rebuilt=$scratch/rebuilt.msi second=$scratch/later.msi
for made in "-Drelease=$release.1 -Doutput=$rebuilt" "-Dversion=$later -Doutput=$second"; do
    # shellcheck disable=SC2086 # two arguments a row
    "$cmake" $made -P "$build/make-msi.cmake" >"$scratch/make.log" 2>&1 || { cat "$scratch/make.log" >&2; exit 1; }
done
"$cmake" --install "$build" --component Runtime --prefix "$scratch/zip" --strip >/dev/null || exit 1
publisher=$(sed -n 's/^CRASHREPORTER_PACKAGE_MAINTAINER:STRING=\(.*[^ ]\) *<.*/\1/p' "$build/CMakeCache.txt")

if ! { "$wine" wineboot --init && "$wineserver" -w; } >"$scratch/wineboot.log" 2>&1; then
    cat "$scratch/wineboot.log" >&2
    exit 1
fi

wine msiexec /i "$(wine winepath -w "$first" 2>/dev/null)" /qn || fail install "msiexec /i ended with $?"
differences=$(diff -r "$scratch/zip" "$folder" 2>&1)
[ -z "$differences" ] || fail install "Program Files\\$package is not the ZIP's files: $differences"
[ "$(entries)" = "$version $publisher" ] || fail install "uninstall entries: $(entries)"
usage=$(wine "$folder/bin/$program" --help 2>&1)
status=$?
if [ "$status" -ne 1 ] || ! grep -q '^usage: ' <<<"$usage"; then
    fail run "the installed program's --help ended with $status: $usage"
fi

wine msiexec /i "$(wine winepath -w "$rebuilt" 2>/dev/null)" /qn || fail rebuild "msiexec /i ended with $?"
[ "$(entries)" = "$version $publisher" ] || fail rebuild "uninstall entries after a new release: $(entries)"

wine msiexec /i "$(wine winepath -w "$second" 2>/dev/null)" /qn || fail upgrade "msiexec /i ended with $?"
[ "$(entries)" = "$later $publisher" ] || fail upgrade "uninstall entries after the upgrade: $(entries)"
[ -f "$folder/bin/$program" ] || fail upgrade "no program after the upgrade"

wine msiexec /x "$(wine winepath -w "$second" 2>/dev/null)" /qn || fail remove "msiexec /x ended with $?"
[ ! -e "$folder" ] || fail remove "left in Program Files: $(cd "$folder" && find .)"
[ -z "$(entries)" ] || fail remove "uninstall entries left: $(entries)"

passed "$package $version installed, upgraded to $later and removed under Wine"
