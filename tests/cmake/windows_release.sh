#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program with the windows-release preset in a scratch folder, as a maker does, and
# checks what a maker ships: at most 20 MB, no debug sections, no test platform plugin, the
# maker's names (non-ASCII and a quote among them) in the version record, a ZIP with the
# written offer of the source, and the installed program, the one in the ZIP and the MSI signed
# with the maker's certificate, whose password shows in no file of the build. The preset's configure
# stops without the offer's address, and with the example settings warns about them, as the
# Linux release does.
#
#   windows_release.sh CMAKE SOURCE_DIR OBJDUMP PYTHON OSSLSIGNCODE
cmake=$1
source_dir=$2
objdump=$3
python=$4
osslsigncode=$5
# shellcheck source-path=SCRIPTDIR source=checks.sh
. "$(dirname "$0")/checks.sh"

cd "$source_dir" || exit 1
source_url=https://www.orvane.test/source/crash-reporter
if "$cmake" --preset windows-release -B "$scratch/no-offer" >"$scratch/no-offer.log" 2>&1; then
    fail offer "the configure passed without CRASHREPORTER_SOURCE_URL"
else
    grep -A2 "^CMake Error" "$scratch/no-offer.log" | grep -q "CRASHREPORTER_SOURCE_URL must be set" ||
        fail offer "the error does not ask for CRASHREPORTER_SOURCE_URL: $(cat "$scratch/no-offer.log")"
fi
"$cmake" --preset windows-release -B "$scratch/defaults" -DCRASHREPORTER_SOURCE_URL=$source_url \
    >"$scratch/defaults.log" 2>&1 ||
    { cat "$scratch/defaults.log" >&2; exit 1; }
grep -A3 "^CMake Warning" "$scratch/defaults.log" | grep -q "example settings" ||
    fail defaults "the example settings gave no warning: $(cat "$scratch/defaults.log")"

# A self-signed code-signing certificate in a PKCS#12 file, its password in a file of its own.
password="p12-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s' "$password" >"$scratch/password"
if ! openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zoë Test Signing" \
    -addext keyUsage=critical,digitalSignature -addext extendedKeyUsage=codeSigning \
    -keyout "$scratch/key.pem" -out "$scratch/certificate.pem" 2>/dev/null ||
    ! openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/certificate.pem" \
        -passout "file:$scratch/password" -out "$scratch/signing.p12"; then
    echo "openssl could not make the certificate" >&2
    exit 1
fi

title='Zoë "Studio" crash reporter'
company='Société Zoë Ltd.'
build=$scratch/maker
"$cmake" --preset windows-release -B "$build" \
    -DCRASHREPORTER_REPORT_URL=https://crash.orvane.test/upload.php \
    -DCRASHREPORTER_SUPPORT_EMAIL=crash-reports@orvane.test \
    -DCRASHREPORTER_WEBSITE=https://www.orvane.test/support \
    "-DCRASHREPORTER_WINDOW_TITLE=$title" "-DCRASHREPORTER_COMPANY_NAME=$company" \
    -DCRASHREPORTER_PROGRAM_NAME=zoe-crash-report -DCRASHREPORTER_PACKAGE_VERSION=4.2.1 \
    "-DCRASHREPORTER_SIGN_PKCS12=$scratch/signing.p12" \
    "-DCRASHREPORTER_SIGN_PASSWORD_FILE=$scratch/password" \
    -DCRASHREPORTER_SOURCE_URL=$source_url >"$scratch/maker.log" 2>&1 ||
    { cat "$scratch/maker.log" >&2; exit 1; }
! grep -q "^CMake Warning" "$scratch/maker.log" || fail settings "warning with a maker's settings: $(cat "$scratch/maker.log")"
"$cmake" --build "$build" -j 4 --target package >"$scratch/build.log" 2>&1 ||
    { tail -n 40 "$scratch/build.log" >&2; exit 1; }
python3 -m zipfile -e "$build"/crashreporter-*-win64.zip "$scratch/zip" || exit 1
offer=$(cat "$scratch"/zip/*/share/doc/crashreporter/SOURCE-OFFER.txt)
grep -qF "    $source_url" <<<"$offer" || fail offer "the ZIP's SOURCE-OFFER.txt does not name $source_url: $offer"

program=$build/app/zoe-crash-report.exe
"$python" "$source_dir/tests/app/check_resources.py" "$program" "$build/branding/window-icon.png" \
    "$company" "$title" 4.2.1 || fail resources "the maker's names are not in the program"
size=$(stat -c %s "$program")
[ "$size" -le $((20 * 1024 * 1024)) ] || fail size "the program has $size bytes, over 20 MB"
debug_sections=$("$objdump" -h "$program" | awk '$2 ~ /^\.debug_/ { print $2 }')
[ -z "$debug_sections" ] || fail sections "debug sections: $(echo "$debug_sections" | tr '\n' ' ')"
# The plugin's class name is in its metadata, which stripping keeps.
! grep -q QOffscreenIntegrationPlugin "$program" || fail plugins "the offscreen platform plugin is linked in"

"$cmake" --install "$build" --prefix "$scratch/installed" --component Runtime \
    >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; exit 1; }
# Both signed: the installed program, and the ZIP's, which the package target made from an
# install of its own, with stripping.
for program in "$scratch/installed/bin/zoe-crash-report.exe" "$scratch"/zip/*/bin/zoe-crash-report.exe; do
    "$osslsigncode" verify -CAfile "$scratch/certificate.pem" -in "$program" >"$scratch/verify.log" 2>&1 ||
        fail signature "$program does not verify: $(cat "$scratch/verify.log")"
done
# The MSI, made from the same install, is signed as well.
"$cmake" --build "$build" --target msi >"$scratch/msi.log" 2>&1 ||
    { tail -n 40 "$scratch/msi.log" >&2; exit 1; }
for msi in "$build"/*-win64.msi; do
    "$osslsigncode" verify -CAfile "$scratch/certificate.pem" -in "$msi" >"$scratch/verify.log" 2>&1 ||
        fail signature "$msi does not verify: $(cat "$scratch/verify.log")"
done
# Nowhere in the build tree (build.ninja, the cache, the install scripts) nor in the logs.
leaks=$(grep -rlF "$password" "$build" "$scratch"/*.log)
[ -z "$leaks" ] || fail password "the password is in $(echo "$leaks" | tr '\n' ' ')"

passed "windows-release: $size bytes, no debug sections, no offscreen plugin, the maker's names, the program and the MSI signed, the offer in the ZIP"
