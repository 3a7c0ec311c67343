#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Development component of a build into a scratch prefix, or takes a package of it
# unpacked, and builds a host project written in C alone against it, as a maker's crash handler
# would be: the package is found through CMAKE_PREFIX_PATH (also across a cross build's
# toolchain, with no CrashReporterLauncher_DIR), its version is checked, and the launcher links
# without C++ enabled; the host then runs, under the runner when one is given (Wine for a
# Windows build). The host links with the build's linker flags, which bring in the runtime of a
# sanitizer build's library.
#
#   launcher_package.sh CMAKE BUILD_DIR GENERATOR TOOLCHAIN_FILE LINKER_FLAGS RUNNER [PREFIX]
#   (TOOLCHAIN_FILE, LINKER_FLAGS and RUNNER may be empty; PREFIX is an unpacked package's)
set -uo pipefail
cmake=$1
build=$2
generator=$3
toolchain=$4
linker_flags=$5
runner=$6
prefix=${7:-}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "$prefix" ]; then
    prefix=$scratch/prefix
    "$cmake" --install "$build" --component Development --prefix "$prefix" >/dev/null ||
        { echo "FAIL: install of the Development component" >&2; exit 1; }
fi

mkdir "$scratch/host"
cat >"$scratch/host/host.c" <<'C'
#include <crashreporter_launcher.h>
#include <stdio.h>

int main(void)
{
    puts(crashreporter_launch_status_text(CRASHREPORTER_LAUNCH_REPORTER_MISSING));
    return 0;
}
C

failures=0
fail() { echo "FAIL ($1): $2" >&2; failures=$((failures + 1)); }

# requested version | outcome: "found" (configures, builds and runs) or "refused"
cases=(
    "1.0|found"
    "1|found"
    "1.0.0.101|found"
    "1.1|refused"
    "2.0|refused"
    "0.9|refused"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r version outcome <<<"$entry"
    cat >"$scratch/host/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.21)
project(host LANGUAGES C)
find_package(CrashReporterLauncher $version REQUIRED)
add_executable(host host.c)
target_link_libraries(host PRIVATE CrashReporter::Launcher)
CMAKE
    rm -rf "$scratch/build"
    arguments=(-S "$scratch/host" -B "$scratch/build" -G "$generator"
        "-DCMAKE_PREFIX_PATH=$prefix" "-DCMAKE_EXE_LINKER_FLAGS=$linker_flags")
    [ -n "$toolchain" ] && arguments+=("-DCMAKE_TOOLCHAIN_FILE=$toolchain")
    "$cmake" "${arguments[@]}" >"$scratch/log" 2>&1
    status=$?
    if [ "$outcome" = refused ]; then
        [ "$status" -ne 0 ] || { fail "$version" "the configure found the package"; continue; }
        grep -q "version: 1.0.0.101" "$scratch/log" ||
            fail "$version" "not refused for its version: $(cat "$scratch/log")"
        continue
    fi
    [ "$status" -eq 0 ] || { fail "$version" "the configure failed: $(cat "$scratch/log")"; continue; }
    "$cmake" --build "$scratch/build" >"$scratch/log" 2>&1 ||
        { fail "$version" "the build failed: $(cat "$scratch/log")"; continue; }
    host=$scratch/build/host
    [ -f "$host.exe" ] && host=$host.exe
    # shellcheck disable=SC2086 # the runner is a command with its arguments, or nothing
    output=$($runner "$host" | tr -d '\r') || { fail "$version" "the host failed"; continue; }
    [ "$output" = "reporter missing" ] || fail "$version" "the host wrote \"$output\""
    [ "$failures" -eq 0 ] && echo "ok: $version"
done
[ "$failures" -eq 0 ] || exit 1
echo "PASS: ${#cases[@]} requests of the launcher's package"
