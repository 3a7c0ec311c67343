#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The reporter's main job on this machine: build, start the local report receiver, and run the
# example host, which crashes for real, writes its report file from its signal handler and
# starts the reporter through the launcher. With a display the person uses the real window;
# without one the dialog runs under Xvfb and is driven like a person would (type an e-mail and a
# description, press Upload, close the reply and the dialog), with screenshots of each step.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target crashreporter crashcollector crashing_host

bin=$root/build/default
work=$root/build/demo
rm -rf "$work"
mkdir -p "$work/dumps" "$work/reports" "$work/screenshots"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

pids=()
# shellcheck disable=SC2317 # reached through the EXIT trap
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# The reporter's default report URL is the receiver on 127.0.0.1:8080.
"$bin/collector/crashcollector" --port 8080 --storage "$work/reports" >"$work/collector.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$work/collector.log" && break; sleep 0.1; done
grep -q listening "$work/collector.log" || { cat "$work/collector.log" >&2; echo "run-demo: the receiver did not start (is port 8080 taken?)" >&2; exit 1; }

# The host waits for the reporter, so that this script learns its exit code; the reporter's
# working directory, where its checkpoint file goes, is the demo's folder.
host=("$bin/examples/crashing-host/crashing-host" --wait "$bin/app/crashreporter" "$work" "$work/dumps")

show_result() {
    echo
    echo "Receiver log:"
    sed 's/^/  /' "$work/collector.log"
    echo "Stored reports:"
    find "$work/reports" -type f | sort | sed "s|^$work/||; s/^/  /"
    if compgen -G "$work/dumps/*.dmp" >/dev/null; then echo "The report file is still there."; else echo "The report file is gone."; fi
    [ -f "$work/checkpoint" ] && { echo "Checkpoint file:"; sed 's/^/  /' "$work/checkpoint"; }
}

# The host ends by its crash; the reporter's exit code is in the line its handler printed.
reporter_status() {
    local code
    code=$(sed -n 's/^crashing-host: the reporter exited with code //p' "$work/host.log")
    echo "${code:-1}"
}

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "${host[@]}" 2>"$work/host.log" || true
    cat "$work/host.log" >&2
    status=$(reporter_status)
    echo "The reporter exited with code $status."
    show_result
    exit "$status"
fi

echo "No display: running the dialog under Xvfb and driving it with xdotool."
"$root/scripts/with-display.sh" 1024x768x24 \
    "$root/scripts/drive-dialog.sh" "$work/screenshots" "${host[@]}" 2>"$work/host.log" || true
cat "$work/host.log" >&2
status=$(reporter_status)
echo "The reporter exited with code $status; screenshots are in $work/screenshots/."
show_result
exit "$status"
