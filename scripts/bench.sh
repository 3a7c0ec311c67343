#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the reporter on this machine against public reference tools and prints one table:
#   - upload of a 1, 64 and 512 MiB report through ReportDispatcher::dispatch against curl -F,
#     wall time (hyperfine) and peak RSS (GNU time), to a local nginx that reads every byte;
#   - start-up to the first paint of the real dialog against a minimal Qt dialog, offscreen
#     and under Xvfb, and its instruction count (valgrind's callgrind);
#   - the multipart encoder against a plain read of the same 64 MiB file (Google Benchmark);
#   - the launcher's start until the reporter's execve against posix_spawn, with the host
#     holding 0 to 4 GiB of memory (60 runs by default; the host needs 4 GiB free);
#   - `crashreporter --send-pending` with nothing pending against the program's bare start
#     (its usage exit), both without a display.
# The table also goes to build/bench/results.md; the raw exports stay in build/bench/results/.
#   scripts/bench.sh
# BENCH_RUNS (default 10) sets the runs per measurement; the 512 MiB upload takes a third.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
results="$build/results"
runs="${BENCH_RUNS:-10}"
big_runs=$(( runs / 3 > 2 ? runs / 3 : 2 ))
sizes=(1 64 512)

# Build dependencies of the project first, then what only the measurements need.
"$root/scripts/install-deps.sh"
bench_packages=(hyperfine nginx-light time curl xvfb valgrind libbenchmark-dev python3)
missing=()
for p in "${bench_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nginx-light is one of several Debian nginx flavours; any of them provides the binary.
if [[ " ${missing[*]} " == *" nginx-light "* ]] && command -v nginx >/dev/null; then
    kept=()
    for p in "${missing[@]}"; do [ "$p" = nginx-light ] || kept+=("$p"); done
    missing=("${kept[@]}")
fi
if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || { echo "bench: run as root to install: ${missing[*]}" >&2; exit 1; }
    echo "bench: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

echo "== build (Release)"
(cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench -j 8 >/dev/null)
programs="$build/bench"

# The dumps (577 MiB) and nginx holding one request body in memory need the space.
need_kib=$(( 700 * 1024 ))
free_kib=$(df -Pk "$build" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
    echo "bench: $(( free_kib / 1024 )) MiB free under $build, need $(( need_kib / 1024 )) MiB" >&2
    exit 1
fi

rm -rf "$results"
mkdir -p "$results" "$build/data"
scratch="$(mktemp -d)"
nginx_pid=""
xvfb_pid=""
cleanup() {
    if [ -n "$nginx_pid" ]; then kill -QUIT "$nginx_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

for size in "${sizes[@]}"; do
    dump="$build/data/dump-$size.bin"
    if [ "$(stat -c %s "$dump" 2>/dev/null || echo 0)" -ne $(( size * 1024 * 1024 )) ]; then
        echo "== making a $size MiB dump of random bytes"
        head -c "${size}M" /dev/urandom > "$dump"
    fi
done

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The sink: nginx reading each body whole before it answers (bench/sink-nginx.conf.in).
sink="$build/sink"
rm -rf "$sink"
mkdir -p "$sink"
port="$(free_port)"
sed -e "s|@SINK@|$sink|g" -e "s|@PORT@|$port|g" "$root/bench/sink-nginx.conf.in" > "$sink/nginx.conf"
"$nginx_bin" -p "$sink" -c "$sink/nginx.conf" -e "$sink/error.log"
for _ in $(seq 50); do
    [ -s "$sink/nginx.pid" ] && break
    sleep 0.1
done
nginx_pid="$(cat "$sink/nginx.pid")"
url="http://127.0.0.1:$port/upload.php"
echo "== sink: nginx on $url"

# hyperfine runs all of one command, then all of the other; on a shared machine the load can
# change in between. So each comparison runs in rounds that alternate which command goes
# first, and the table joins the rounds' times.
rounds=3
# More options for hyperfine, such as -i for a command whose exit status is not 0.
hyperfine_options=()
compare() { # compare STEM RUNS_PER_ROUND WARMUP NAME_A COMMAND_A NAME_B COMMAND_B
    local stem="$1" n="$2" warmup="$3" round
    for round in $(seq "$rounds"); do
        local order=("-n" "$4" "$5" "-n" "$6" "$7")
        [ $(( round % 2 )) -eq 0 ] && order=("-n" "$6" "$7" "-n" "$4" "$5")
        hyperfine -N --style none --warmup "$warmup" --runs "$n" "${hyperfine_options[@]}" \
            --export-json "$results/$stem.round$round.json" "${order[@]}" >/dev/null
    done
}

checkpoint="$scratch/checkpoint"
curl_command() {
    echo "curl -s -f -o /dev/null -F prod=Orvane -F ver=4.2.1 -F os=Debian -F comments_=text" \
         "-F upload_file_minidump=@$1 $url"
}

for size in "${sizes[@]}"; do
    dump="$build/data/dump-$size.bin"
    n=$runs
    [ "$size" -ge 512 ] && n=$big_runs
    echo "== upload $size MiB: wall time, $rounds rounds of $n runs each"
    compare "upload-$size" "$n" 1 upload_driver "$programs/upload_driver $url $dump $checkpoint" \
        curl "$(curl_command "$dump")"
    echo "== upload $size MiB: peak RSS, $n runs each"
    for _ in $(seq "$n"); do
        /usr/bin/time -f %M -a -o "$results/rss-$size-upload_driver.txt" \
            "$programs/upload_driver" "$url" "$dump" "$checkpoint"
        # The command line hyperfine is given, split into words as hyperfine -N splits it.
        read -r -a curl_words <<<"$(curl_command "$dump")"
        /usr/bin/time -f %M -a -o "$results/rss-$size-curl.txt" "${curl_words[@]}"
    done
done

# Every upload must have reached the sink whole: status 200 and a request at least as long as
# its dump, for each request of each size.
echo "== sink check"
python3 "$root/bench/check_sink.py" "$sink/access.log" "$runs" "$big_runs" "${sizes[@]}"
kill -QUIT "$nginx_pid"
nginx_pid=""

echo "== start-up to first paint"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$scratch/dumps"
startup_runs=$(( runs * 2 ))
startup() {
    compare "startup-$1" "$startup_runs" 3 startup_real "$programs/startup_real $scratch/dumps" \
        startup_minimal "$programs/startup_minimal"
}
QT_QPA_PLATFORM=offscreen startup offscreen 2>/dev/null
# Instructions executed, counted by callgrind: the machine's load does not change them, so they
# show what the wall times above may blur.
for program in startup_real startup_minimal; do
    args=()
    [ "$program" = startup_real ] && args=("$scratch/dumps")
    QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        "$programs/$program" "${args[@]}" 2>&1 >/dev/null |
        awk '/I[ ]+refs:/ { gsub(",", "", $NF); print $NF }' > "$results/instructions-$program.txt"
done
# One X server for the whole run, on a display number it picks itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$scratch/display")" QT_QPA_PLATFORM=xcb startup xvfb
kill "$xvfb_pid"
xvfb_pid=""

echo "== --send-pending with nothing pending against the bare start"
mkdir -p "$scratch/state"
(
    # No display and an empty state folder, as at a host's start with nothing pending; the
    # bare start is the usage exit, status 1.
    export XDG_STATE_HOME="$scratch/state"
    unset DISPLAY QT_QPA_PLATFORM
    hyperfine_options=(-i)
    compare send-pending "$startup_runs" 3 \
        send_pending "$programs/crashreporter --send-pending Orvane 4.2.1 Linux en" \
        bare_start "$programs/crashreporter"
)

echo "== encoder throughput"
"$programs/encode_benchmark" "$build/data/dump-64.bin" --benchmark_repetitions="$runs" \
    --benchmark_out="$results/encode.json" --benchmark_out_format=json >/dev/null 2>&1

echo "== launcher start until execve, host holding up to 4 GiB"
launcher_runs=$(( runs * 6 ))
"$programs/launcher_benchmark" "$launcher_runs" > "$results/launcher.md"

{
    python3 "$root/bench/results_table.py" "$results"
    echo
    cat "$results/launcher.md"
} | tee "$build/results.md"
echo "(written to $build/results.md)"
