#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes a real crash dump to DUMP: the example host crashes in the way KIND names and its
# handler writes the minidump under a name made at crash time, then starts STAND_IN, which
# leaves it where it lies; the one dump written is moved to DUMP. With a WINE_RUN the host is
# the Windows one, run under Wine, and Windows' own writer (dbghelp) writes the dump.
#
#   write_host_dump.sh [--wine WINE_RUN] CRASHING_HOST STAND_IN KIND DUMP
set -euo pipefail
run=()
drive=
if [ "$1" = --wine ]; then
    run=("$2")
    drive=Z:
    shift 2
fi
host=$1
stand_in=$2
kind=$3
dump=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/dumps" "$work/state"
# The host ends by its crash; what it wrote is all that counts here.
"${run[@]}" "$host" --wait --crash="$kind" "$drive$stand_in" "$drive$work/state" \
    "$drive$work/dumps" >&2 || true
written=("$work"/dumps/*.dmp)
if [ "${#written[@]}" -ne 1 ] || [ ! -f "${written[0]}" ]; then
    echo "write_host_dump.sh: the host wrote no single dump: $(ls "$work/dumps")" >&2
    exit 1
fi
mv "${written[0]}" "$dump"
