#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real crashreporter.exe under Wine, started with fewer than six arguments: Qt's entry
# library splits the command line, the program ends with exit code 1 and leaves the report
# file alone.
#
#   startup_wine.sh WINE_RUN CRASHREPORTER_EXE
set -euo pipefail
wine_run=$1
reporter=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/dumps"
touch "$work/dumps/crash-1.dmp" "$work/dumps/.dmp"
all=("Orvane Studio" "4.2.1" "Windows 10" "fr" "$work/dumps" "crash-1")
failures=0
for count in 0 1 2 3 4 5; do
    status=0
    (cd "$work" && "$wine_run" "$reporter" "${all[@]:0:count}") || status=$?
    if [ "$status" -ne 1 ] || [ ! -e "$work/dumps/crash-1.dmp" ] || [ ! -e "$work/dumps/.dmp" ]; then
        echo "FAIL: $count arguments: exit code $status, report files: $(ls -A "$work/dumps")"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "PASS: exit code 1 below six arguments, the report file left"
exit $((failures > 0))
