#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The local receiver under a crowd: UPLOADS (default 1,000) reports of 1 MiB from 50 clients at
# once, each on a connection of its own, stored by crashcollector (every report on disk before
# its 200) and by nginx writing each body to a file (bench/store-nginx.conf.in, no flush).
# Prints requests per second and peak RSS (the receiver's, and all nginx processes' together)
# as medians of RUNS rounds (default 5) that alternate which goes first, and their ratios; the
# table also goes to build/bench/receiver.md. The stored reports are deleted after each run.
#   scripts/bench-receiver.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
runs="${RUNS:-5}"
uploads="${UPLOADS:-1000}"
clients=50
dump_bytes=$((1024 * 1024))

"$root/scripts/install-deps.sh"
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || {
    echo "bench-receiver: needs nginx (apt-get install nginx-light)" >&2
    exit 1
}
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
(cd "$root" && cmake --preset bench -DCRASHREPORTER_BUILD_COLLECTOR=ON >/dev/null &&
    cmake --build --preset bench -j "${JOBS:-4}" --target crashcollector receiver_load >/dev/null)

scratch="$(mktemp -d -p "$build")"
# nginx's workers run as an unprivileged user, who must reach the folder for the bodies.
chmod 755 "$scratch"
server_pid=""
nginx_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    if [ -n "$nginx_pid" ]; then kill -QUIT "$nginx_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Peak resident memory in KiB of the processes given, added up.
peak_rss() {
    local total=0 pid kib
    for pid in "$@"; do
        kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
        total=$((total + ${kib:-0}))
    done
    echo "$total"
}

wait_for_port() {
    for _ in $(seq 100); do
        (: </dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0
        sleep 0.05
    done
    echo "bench-receiver: nothing listens on port $1" >&2
    return 1
}

# Each prints "REQUESTS_PER_SECOND PEAK_RSS_KIB".
run_collector() {
    local port store="$scratch/reports"
    port="$(free_port)"
    "$build/collector/crashcollector" --port "$port" --storage "$store" >/dev/null &
    server_pid=$!
    wait_for_port "$port"
    local result
    result="$("$build/bench/receiver_load" "$port" "$uploads" "$clients" "$dump_bytes")"
    local rss
    rss="$(peak_rss "$server_pid")"
    kill "$server_pid"
    wait "$server_pid" || true
    server_pid=""
    [ "$(find "$store" -name report.json | wc -l)" -eq "$uploads" ] || {
        echo "bench-receiver: crashcollector stored fewer than $uploads reports" >&2
        exit 1
    }
    rm -rf "$store"
    echo "${result#* } $rss"
}

run_nginx() {
    local port sink="$scratch/nginx"
    port="$(free_port)"
    mkdir -p "$sink"
    sed -e "s|@SINK@|$sink|g" -e "s|@PORT@|$port|g" "$root/bench/store-nginx.conf.in" \
        >"$sink/nginx.conf"
    "$nginx_bin" -p "$sink" -c "$sink/nginx.conf" -e "$sink/error.log"
    wait_for_port "$port"
    local result
    nginx_pid="$(cat "$sink/nginx.pid")"
    result="$("$build/bench/receiver_load" "$port" "$uploads" "$clients" "$dump_bytes")"
    local rss
    # shellcheck disable=SC2046 # one word per process id
    rss="$(peak_rss "$nginx_pid" $(pgrep -P "$nginx_pid"))"
    kill -QUIT "$nginx_pid"
    while kill -0 "$nginx_pid" 2>/dev/null; do sleep 0.05; done
    nginx_pid=""
    [ "$(find "$sink/bodies" -type f | wc -l)" -eq "$uploads" ] || {
        echo "bench-receiver: nginx stored fewer than $uploads bodies" >&2
        exit 1
    }
    rm -rf "$sink"
    echo "${result#* } $rss"
}

: >"$scratch/collector"
: >"$scratch/nginx.txt"
for round in $(seq "$runs"); do
    if [ $((round % 2)) -eq 1 ]; then
        run_collector >>"$scratch/collector"
        run_nginx >>"$scratch/nginx.txt"
    else
        run_nginx >>"$scratch/nginx.txt"
        run_collector >>"$scratch/collector"
    fi
done

python3 - "$scratch/collector" "$scratch/nginx.txt" "$uploads" "$clients" <<'EOF' | tee "$build/receiver.md"
import statistics, sys
def medians(path):
    rows = [list(map(float, line.split())) for line in open(path) if line.strip()]
    return statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows), len(rows)
ours_rate, ours_rss, n = medians(sys.argv[1])
ref_rate, ref_rss, _ = medians(sys.argv[2])
print(f"{sys.argv[3]} uploads of 1 MiB from {sys.argv[4]} clients, medians of {n} runs")
print()
print("| receiver | requests/s | peak RSS |")
print("|---|---|---|")
print(f"| crashcollector (on disk before each 200) | {ours_rate:,.0f} | {ours_rss / 1024:.1f} MiB |")
print(f"| nginx, each body to a file | {ref_rate:,.0f} | {ref_rss / 1024:.1f} MiB |")
print(f"| ratio | {ours_rate / ref_rate:.2f}x | {ours_rss / ref_rss:.2f}x |")
EOF
