#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Uploads a 64 MiB dump of zeros and one of random bytes to the local receiver with two builds
# of bench/upload_driver, one with CRASHREPORTER_GZIP_UPLOAD off and one with it on, and prints
# per run the wall time, the peak RSS (GNU time) and the bytes the driver sent (strace, in a
# run of its own so that tracing slows none of the timed ones), then the medians.
#   measure-gzip-upload.sh OFF_BUILD_DIR ON_BUILD_DIR [RUNS]
# Each build directory holds bench/upload_driver; the first also collector/crashcollector.
set -euo pipefail

off=$1 on=$2 runs=${3:-3}
scratch=$(mktemp -d)
collector=
cleanup() {
    [ -n "$collector" ] && kill "$collector" 2>/dev/null && wait "$collector" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

head -c 64M /dev/zero >"$scratch/zeros.dmp"
head -c 64M /dev/urandom >"$scratch/random.dmp"
mkfifo "$scratch/ready"
"$off/collector/crashcollector" --port 0 --storage "$scratch/reports" >"$scratch/ready" 2>&1 &
collector=$!
url=$(grep -m1 -o 'http://127.0.0.1:[0-9]*/upload.php' "$scratch/ready")
cat "$scratch/ready" >/dev/null &

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-7s %-4s %10s %12s %14s\n' dump gzip seconds peak_KiB bytes_sent
for dump in zeros random; do
    for build in off on; do
        dir=$off
        [ "$build" = on ] && dir=$on
        driver=$dir/bench/upload_driver
        : >"$scratch/times"
        for _ in $(seq "$runs"); do
            /usr/bin/time -f '%e %M' -a -o "$scratch/times" \
                "$driver" "$url" "$scratch/$dump.dmp" "$scratch/checkpoint"
            rm -rf "$scratch/reports"/*
        done
        strace -f -qq -e trace=sendto,sendmsg -o "$scratch/trace" \
            "$driver" "$url" "$scratch/$dump.dmp" "$scratch/checkpoint"
        rm -rf "$scratch/reports"/*
        sent=$(grep -o '= [0-9]*$' "$scratch/trace" | awk '{ s += $2 } END { print s }')
        while read -r seconds peak; do
            printf '%-7s %-4s %10s %12s %14s\n' "$dump" "$build" "$seconds" "$peak" "$sent"
        done <"$scratch/times"
        printf '%-7s %-4s %10s %12s %14s  (median)\n' "$dump" "$build" \
            "$(cut -d' ' -f1 "$scratch/times" | median)" \
            "$(cut -d' ' -f2 "$scratch/times" | median)" "$sent"
    done
done
