# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the check scripts here: a scratch folder that goes on exit, and failures counted,
# so that one run names every check that fails.
set -uo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# fail WHAT MESSAGE
fail() { echo "FAIL ($1): $2" >&2; failures=$((failures + 1)); }

# passed SUMMARY: the end of a run, which fails after any failure.
passed() {
    [ "$failures" -eq 0 ] || exit 1
    echo "PASS: $1"
}
