#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a host linked with the launcher needs a glibc symbol newer than 2.28, so that a
# host built on a new system still runs on the older ones makers support. __libc_start_main is
# left out: the C start-up files of the system that builds put it into every program, launcher
# or not.
#
#   glibc_floor.sh HOST
set -euo pipefail
newer=$(objdump -T "$1" | awk '
    match($0, /\(GLIBC_[0-9.]+\)/) {
        split(substr($0, RSTART + 7, RLENGTH - 8), version, ".")
        if ((version[1] > 2 || (version[1] == 2 && version[2] > 28)) && $NF != "__libc_start_main")
            print $NF " " substr($0, RSTART, RLENGTH)
    }')
if [ -n "$newer" ]; then
    echo "symbols newer than glibc 2.28:"
    echo "$newer"
    exit 1
fi
echo "no symbol newer than glibc 2.28"
