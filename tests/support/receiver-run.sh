# SPDX-License-Identifier: MIT
# Sourced by the end-to-end tests: a work folder that goes at exit, fail, and the real receiver
# on the built-in report URL's port (8080), storing into $work/reports.

work=$(mktemp -d)
collector_pid=
cleanup() {
    [ -n "$collector_pid" ] && kill "$collector_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# start_receiver CRASHCOLLECTOR: returns once the receiver listens.
start_receiver() {
    "$1" --port 8080 --storage "$work/reports" >"$work/collector.log" 2>&1 &
    collector_pid=$!
    # Its readiness line, followed as it is written; tail stops with the receiver, or at the limit.
    grep -q -m1 listening < <(timeout 30 tail -n +1 -f --pid="$collector_pid" "$work/collector.log") ||
        fail "the receiver did not start: $(cat "$work/collector.log")"
}
