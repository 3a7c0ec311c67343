#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures the project in scratch build folders with the build and package settings of each
# case and checks that a bad value stops the configure with a message naming its variable,
# that good ones pass, and that a release keeping an example default warns exactly once.
#
#   configure_checks.sh CMAKE SOURCE_DIR GENERATOR
cmake=$1
source_dir=$2
generator=$3
# shellcheck source-path=SCRIPTDIR source=checks.sh
. "$(dirname "$0")/checks.sh"

good_url=https://crash.orvane.test/upload.php
good_mail=crash-reports@orvane.test
good_site=https://www.orvane.test/support

# name | outcome: "error VARIABLE", "warning" (once, release) or "clean" | settings, split by ";"
cases=(
    "URL without a scheme|error CRASHREPORTER_REPORT_URL|-DCRASHREPORTER_REPORT_URL=127.0.0.1:18760/upload.php"
    "URL with another scheme|error CRASHREPORTER_REPORT_URL|-DCRASHREPORTER_REPORT_URL=ftp://crash.orvane.test/upload.php"
    "URL without a host|error CRASHREPORTER_REPORT_URL|-DCRASHREPORTER_REPORT_URL=http:///upload.php"
    "URL with a space in the host|error CRASHREPORTER_REPORT_URL|-DCRASHREPORTER_REPORT_URL=http://crash orvane.test/upload.php"
    "empty URL|error CRASHREPORTER_REPORT_URL|-DCRASHREPORTER_REPORT_URL="
    "address without an at sign|error CRASHREPORTER_SUPPORT_EMAIL|-DCRASHREPORTER_SUPPORT_EMAIL=crash-reports.orvane.test"
    "address without a domain|error CRASHREPORTER_SUPPORT_EMAIL|-DCRASHREPORTER_SUPPORT_EMAIL=crash-reports@"
    "address with two at signs|error CRASHREPORTER_SUPPORT_EMAIL|-DCRASHREPORTER_SUPPORT_EMAIL=crash@reports@orvane.test"
    "address with a name around it|error CRASHREPORTER_SUPPORT_EMAIL|-DCRASHREPORTER_SUPPORT_EMAIL=Orvane <crash@orvane.test>"
    "website without a scheme|error CRASHREPORTER_WEBSITE|-DCRASHREPORTER_WEBSITE=www.orvane.test/support"
    "unknown collector|error CRASHREPORTER_COLLECTOR|-DCRASHREPORTER_COLLECTOR=crashpad"
    "collector in capitals|error CRASHREPORTER_COLLECTOR|-DCRASHREPORTER_COLLECTOR=Socorro"
    "socorro at any URL|clean|-DCRASHREPORTER_COLLECTOR=socorro"
    "sentry without a DSN key|error CRASHREPORTER_REPORT_URL|-DCRASHREPORTER_COLLECTOR=sentry;-DCRASHREPORTER_REPORT_URL=https://o4.ingest.sentry.io/api/42/minidump/"
    "sentry at another endpoint|error CRASHREPORTER_REPORT_URL|-DCRASHREPORTER_COLLECTOR=sentry;-DCRASHREPORTER_REPORT_URL=https://o4.ingest.sentry.io/api/42/envelope/?sentry_key=3f2a9c1e"
    "sentry with its DSN key|clean|-DCRASHREPORTER_COLLECTOR=sentry;-DCRASHREPORTER_REPORT_URL=https://o4.ingest.sentry.io/api/42/minidump/?sentry_key=3f2a9c1e"
    "backtrace without a token|error CRASHREPORTER_REPORT_URL|-DCRASHREPORTER_COLLECTOR=backtrace;-DCRASHREPORTER_REPORT_URL=https://submit.backtrace.io/orvane/minidump"
    "backtrace with its token|clean|-DCRASHREPORTER_COLLECTOR=backtrace;-DCRASHREPORTER_REPORT_URL=https://submit.backtrace.io/orvane/0123abcd/minidump"
    "bugsplat without a database|error CRASHREPORTER_REPORT_URL|-DCRASHREPORTER_COLLECTOR=bugsplat"
    "bugsplat with its database|clean|-DCRASHREPORTER_COLLECTOR=bugsplat;-DCRASHREPORTER_REPORT_URL=https://orvane.bugsplat.com/post/bp/crash/postBP.php"
    "package name in capitals|error CRASHREPORTER_PACKAGE_NAME|-DCRASHREPORTER_PACKAGE_NAME=Orvane-Reporter"
    "package name with a space|error CRASHREPORTER_PACKAGE_NAME|-DCRASHREPORTER_PACKAGE_NAME=orvane reporter"
    "program name with a folder|error CRASHREPORTER_PROGRAM_NAME|-DCRASHREPORTER_PROGRAM_NAME=bin/orvane-crash-report"
    "package version starting with a letter|error CRASHREPORTER_PACKAGE_VERSION|-DCRASHREPORTER_PACKAGE_VERSION=v4.2.1"
    "package version with an epoch|error CRASHREPORTER_PACKAGE_VERSION|-DCRASHREPORTER_PACKAGE_VERSION=1:4.2.1"
    "package version with a space|error CRASHREPORTER_PACKAGE_VERSION|-DCRASHREPORTER_PACKAGE_VERSION=4.2 beta"
    "package release with a hyphen|error CRASHREPORTER_PACKAGE_RELEASE|-DCRASHREPORTER_PACKAGE_RELEASE=3-1"
    "empty package release|error CRASHREPORTER_PACKAGE_RELEASE|-DCRASHREPORTER_PACKAGE_RELEASE="
    "maker's version and release|clean|-DCRASHREPORTER_PACKAGE_VERSION=4.2.1~rc1+git2;-DCRASHREPORTER_PACKAGE_RELEASE=3"
    "no pending reports at all|error CRASHREPORTER_PENDING_MAX_REPORTS|-DCRASHREPORTER_PENDING_MAX_REPORTS=0"
    "pending age in words|error CRASHREPORTER_PENDING_MAX_AGE_DAYS|-DCRASHREPORTER_PENDING_MAX_AGE_DAYS=thirty"
    "pending bytes with a unit|error CRASHREPORTER_PENDING_MAX_BYTES|-DCRASHREPORTER_PENDING_MAX_BYTES=256MiB"
    "pending bytes beyond any disk|error CRASHREPORTER_PENDING_MAX_BYTES|-DCRASHREPORTER_PENDING_MAX_BYTES=10000000000000000000"
    "negative pending attempts|error CRASHREPORTER_PENDING_MAX_ATTEMPTS|-DCRASHREPORTER_PENDING_MAX_ATTEMPTS=-1"
    "pending attempts beyond an int|error CRASHREPORTER_PENDING_MAX_ATTEMPTS|-DCRASHREPORTER_PENDING_MAX_ATTEMPTS=2147483648"
    "pending store with its own bounds|clean|-DCRASHREPORTER_PENDING_REPORTS=ON;-DCRASHREPORTER_KEEP_UNSENT_REPORTS=ON;-DCRASHREPORTER_PENDING_MAX_REPORTS=5;-DCRASHREPORTER_PENDING_MAX_AGE_DAYS=7;-DCRASHREPORTER_PENDING_MAX_BYTES=1073741824;-DCRASHREPORTER_PENDING_MAX_ATTEMPTS=3"
    "sending unasked without the store|error CRASHREPORTER_OFFER_AUTO_SEND|-DCRASHREPORTER_OFFER_AUTO_SEND=ON"
    "sending unasked with the store|clean|-DCRASHREPORTER_PENDING_REPORTS=ON;-DCRASHREPORTER_OFFER_AUTO_SEND=ON"
    "no upload at all|error CRASHREPORTER_MAX_UPLOAD_MIB|-DCRASHREPORTER_MAX_UPLOAD_MIB=0"
    "upload limit with a unit|error CRASHREPORTER_MAX_UPLOAD_MIB|-DCRASHREPORTER_MAX_UPLOAD_MIB=20MiB"
    "upload limit in fractions|error CRASHREPORTER_MAX_UPLOAD_MIB|-DCRASHREPORTER_MAX_UPLOAD_MIB=1.5"
    "upload limit beyond any collector|error CRASHREPORTER_MAX_UPLOAD_MIB|-DCRASHREPORTER_MAX_UPLOAD_MIB=99999999999999999999"
    "collector's upload limit|clean|-DCRASHREPORTER_MAX_UPLOAD_MIB=20"
    "no report a day|error CRASHREPORTER_DAILY_UPLOAD_LIMIT|-DCRASHREPORTER_DAILY_UPLOAD_LIMIT=0"
    "negative daily limit|error CRASHREPORTER_DAILY_UPLOAD_LIMIT|-DCRASHREPORTER_DAILY_UPLOAD_LIMIT=-5"
    "daily limit in words|error CRASHREPORTER_DAILY_UPLOAD_LIMIT|-DCRASHREPORTER_DAILY_UPLOAD_LIMIT=five"
    "daily limit beyond an int|error CRASHREPORTER_DAILY_UPLOAD_LIMIT|-DCRASHREPORTER_DAILY_UPLOAD_LIMIT=2147483648"
    "five reports a day|clean|-DCRASHREPORTER_DAILY_UPLOAD_LIMIT=5"
    "no attachment at all|error CRASHREPORTER_MAX_ATTACHMENT_KIB|-DCRASHREPORTER_MAX_ATTACHMENT_KIB=0"
    "attachment limit with a unit|error CRASHREPORTER_MAX_ATTACHMENT_KIB|-DCRASHREPORTER_MAX_ATTACHMENT_KIB=1MiB"
    "attachment limit beyond a body|error CRASHREPORTER_MAX_ATTACHMENT_KIB|-DCRASHREPORTER_MAX_ATTACHMENT_KIB=1048577"
    "larger attachments|clean|-DCRASHREPORTER_MAX_ATTACHMENT_KIB=4096"
    "title with a tab|error CRASHREPORTER_WINDOW_TITLE|-DCRASHREPORTER_WINDOW_TITLE=Zoë"$'\t'"reporter"
    "no company|error CRASHREPORTER_COMPANY_NAME|-DCRASHREPORTER_COMPANY_NAME="
    "icon that is no file|error CRASHREPORTER_ICON|-DCRASHREPORTER_ICON=$source_dir/dialog/icon"
    "icon that is no PNG|error CRASHREPORTER_ICON|-DCRASHREPORTER_ICON=$source_dir/dialog/icon/mosaique.svg"
    "icon too small for Windows|error CRASHREPORTER_ICON|-DCRASHREPORTER_ICON=$source_dir/tests/cmake/small-icon.png"
    "product version in words|error CRASHREPORTER_PACKAGE_VERSION|-DCRASHREPORTER_PACKAGE_VERSION=four"
    "maker's names with a quote|clean|-DCRASHREPORTER_WINDOW_TITLE=Zoë \"Studio\" crash reporter;-DCRASHREPORTER_COMPANY_NAME=Société Zoë;-DCRASHREPORTER_PACKAGE_VERSION=4.2.1"
    "certificate without its password|error CRASHREPORTER_SIGN_PASSWORD_FILE|-DCRASHREPORTER_SIGN_PKCS12=$source_dir/LICENSE"
    "password without a certificate|error CRASHREPORTER_SIGN_PKCS12|-DCRASHREPORTER_SIGN_PASSWORD_FILE=$source_dir/LICENSE"
    "certificate that is not there|error CRASHREPORTER_SIGN_PKCS12|-DCRASHREPORTER_SIGN_PKCS12=$source_dir/missing.p12;-DCRASHREPORTER_SIGN_PASSWORD_FILE=$source_dir/LICENSE"
    "time stamp without signing|error CRASHREPORTER_SIGN_TIMESTAMP_URL|-DCRASHREPORTER_SIGN_TIMESTAMP_URL=http://timestamp.orvane.test"
    "misspelt setting|error CRASHREPORTER_REPORTURL|-DCRASHREPORTER_REPORTURL=$good_url"
    "source offer without a scheme|error CRASHREPORTER_SOURCE_URL|-DCRASHREPORTER_SOURCE_URL=www.orvane.test/source"
    "source offer|clean|-DCRASHREPORTER_SOURCE_URL=https://www.orvane.test/source"
    "file name sent in capitals|error CRASHREPORTER_SEND_FILE_NAME|-DCRASHREPORTER_SEND_FILE_NAME=Name"
    "file name sent as a base name|error CRASHREPORTER_SEND_FILE_NAME|-DCRASHREPORTER_SEND_FILE_NAME=basename"
    "file name alone|clean|-DCRASHREPORTER_SEND_FILE_NAME=name"
    "privacy page without a scheme|error CRASHREPORTER_PRIVACY_URL|-DCRASHREPORTER_PRIVACY_URL=www.orvane.test/privacy"
    "privacy page as a file|error CRASHREPORTER_PRIVACY_URL|-DCRASHREPORTER_PRIVACY_URL=file:///usr/share/doc/privacy.html"
    "privacy page|clean|-DCRASHREPORTER_PRIVACY_URL=https://www.orvane.test/privacy"
    "own package and program names|clean|-DCRASHREPORTER_PACKAGE_NAME=orvane-crash-reporter;-DCRASHREPORTER_PROGRAM_NAME=orvane-crash-report"
    "own settings in a release|clean|-DCMAKE_BUILD_TYPE=Release;-DCRASHREPORTER_REPORT_URL=$good_url;-DCRASHREPORTER_SUPPORT_EMAIL=$good_mail;-DCRASHREPORTER_WEBSITE=$good_site"
    "IPv6 host and a port|clean|-DCMAKE_BUILD_TYPE=Release;-DCRASHREPORTER_REPORT_URL=http://[2001:db8::7]:8443/upload.php;-DCRASHREPORTER_SUPPORT_EMAIL=$good_mail;-DCRASHREPORTER_WEBSITE=$good_site"
    "defaults in a release|warning|-DCMAKE_BUILD_TYPE=Release"
    "one default left in a release|warning|-DCMAKE_BUILD_TYPE=Release;-DCRASHREPORTER_REPORT_URL=$good_url;-DCRASHREPORTER_WEBSITE=$good_site"
    "defaults in a developer build|clean|-DCMAKE_BUILD_TYPE=RelWithDebInfo"
    "defaults in the benchmarks' release build|clean|-DCMAKE_BUILD_TYPE=Release;-DCRASHREPORTER_DEVELOPER_MODE=ON;-DBUILD_TESTING=OFF;-DCRASHREPORTER_BUILD_COLLECTOR=OFF"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r name outcome settings <<<"$entry"
    build="$scratch/build"
    rm -rf "$build"
    IFS=';' read -r -a arguments <<<"$settings"
    log="$scratch/log"
    "$cmake" -S "$source_dir" -B "$build" -G "$generator" -DCRASHREPORTER_BUILD_QT=OFF \
        "${arguments[@]}" >"$log" 2>&1
    status=$?
    warnings=$(grep -c "^CMake Warning" "$log")
    case $outcome in
    error\ *)
        variable=${outcome#error }
        [ "$status" -ne 0 ] || { fail "$name" "the configure passed"; continue; }
        grep -Eq "^CMake Error at .*(BuildSettings|PackageNames|Branding|Signing|ProgramSettings|SourceOffer).cmake" "$log" ||
        grep -Eq "^CMake Error at .*(BuildSettings|PackageNames|ProgramSettings|SourceOffer).cmake" "$log" ||
            { fail "$name" "no error from the build settings: $(cat "$log")"; continue; }
        grep -A2 "^CMake Error" "$log" | grep -q "$variable must be" ||
            fail "$name" "the message does not name $variable: $(cat "$log")"
        ;;
    warning)
        [ "$status" -eq 0 ] || { fail "$name" "the configure failed: $(cat "$log")"; continue; }
        [ "$warnings" -eq 1 ] || fail "$name" "$warnings warnings instead of one: $(cat "$log")"
        grep -A3 "^CMake Warning" "$log" | grep -q "example settings" ||
            fail "$name" "the warning does not name the example settings: $(cat "$log")"
        ;;
    clean)
        [ "$status" -eq 0 ] || { fail "$name" "the configure failed: $(cat "$log")"; continue; }
        [ "$warnings" -eq 0 ] || fail "$name" "unexpected warning: $(cat "$log")"
        ;;
    esac
    [ "$failures" -eq 0 ] && echo "ok: $name"
done
passed "${#cases[@]} configures"
