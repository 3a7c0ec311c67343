#!/usr/bin/env bash
# The reporter's main job on this machine: build, start the local report receiver, make a sample
# report file and start the reporter on it as a crashed host would. With a display the person
# uses the real window; without one the dialog runs under Xvfb and is driven like a person would
# (type an e-mail and a description, press Upload, close the reply and the dialog), with
# screenshots of each step.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target crashreporter crashcollector

bin=$root/build/default
work=$root/build/demo
rm -rf "$work"
mkdir -p "$work/dumps" "$work/reports" "$work/screenshots"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# The reporter's default report URL is the receiver on 127.0.0.1:8080.
"$bin/collector/crashcollector" --port 8080 --storage "$work/reports" >"$work/collector.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$work/collector.log" && break; sleep 0.1; done
grep -q listening "$work/collector.log" || { cat "$work/collector.log" >&2; echo "run-demo: the receiver did not start (is port 8080 taken?)" >&2; exit 1; }

# A stand-in minidump: the real signature and version, then random bytes.
dump_name="crash-$(date -u +%Y%m%d-%H%M%S)"
{ printf 'MDMP\x93\xa7\x00\x00'; head -c 262136 /dev/urandom; } >"$work/dumps/$dump_name.dmp"

reporter_args=("Orvane Studio" "2.4.1" "$(uname -sr)" "en" "$work/dumps" "$dump_name" "" "1")

show_result() {
    echo
    echo "Receiver log:"
    sed 's/^/  /' "$work/collector.log"
    echo "Stored reports:"
    find "$work/reports" -type f | sort | sed "s|^$work/||; s/^/  /"
    if [ -e "$work/dumps/$dump_name.dmp" ]; then echo "The report file is still there."; else echo "The report file is gone."; fi
    [ -f "$work/checkpoint" ] && { echo "Checkpoint file:"; sed 's/^/  /' "$work/checkpoint"; }
}

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    (cd "$work" && "$bin/app/crashreporter" "${reporter_args[@]}")
    show_result
    exit 0
fi

echo "No display: running the dialog under Xvfb and driving it with xdotool."
status=0
(cd "$work" && xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    "$root/scripts/drive-dialog.sh" "$work/screenshots" "$bin/app/crashreporter" "${reporter_args[@]}") ||
    status=$?
echo "The reporter exited with code $status; screenshots are in $work/screenshots/."
show_result
exit "$status"
