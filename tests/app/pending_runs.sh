#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's pending runs as a host starts them, on the real binary built with the pending
# store and the offer to send without asking: --send-pending with nothing pending needs no
# display; a second reporter while one window is open keeps its report and opens none; with
# the user's choice --send-pending sends without a window, and --forget-consent undoes that.
# The build's own program, with the store off, takes --send-pending as the short command line
# it always was.
#
#   pending_runs.sh PENDING_PROGRAM BUILD_PROGRAM BUILD_HAS_PENDING PROGRAM_NAME
set -euo pipefail
pending=$1
program=$2
has_pending=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/pending-runs.XXXXXX")
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
state=$XDG_STATE_HOME/$4
store=$state/pending
fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.err; do [ ! -s "$log" ] || { echo "== $log"; cat "$log"; }; done >&2
    exit 1
}
# No window system at all: a run that wanted one would end for the want of it.
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
send_pending() { headless "$1" --send-pending "Orvane Studio" 4.2.1 Linux en; }
record_line() { grep -h "^$1=" "$store"/*.record; }

send_pending "$pending" 2>"$work/empty.err" || fail "--send-pending with nothing pending failed"
[ ! -s "$work/empty.err" ] || fail "--send-pending with nothing pending said something"
[ ! -e "$store" ] || fail "--send-pending with nothing pending made the store"
if [ "$has_pending" = 0 ]; then
    status=0
    send_pending "$program" 2>"$work/off.err" || status=$?
    if [ "$status" != 1 ] || ! grep -q '^usage: ' "$work/off.err"; then
        fail "without the store --send-pending is no longer the usage exit ($status)"
    fi
fi

# Two reporters at once: the first one's dialog is open (offscreen), the second keeps its
# report, with the description it was given and no address, and opens no window.
mkdir "$work/dumps"
printf 'MDMP first' >"$work/dumps/first.dmp"
printf 'MDMP second' >"$work/dumps/second.dmp"
QT_QPA_PLATFORM=offscreen "$pending" "Orvane Studio" 4.2.1 Linux en "$work/dumps" first "" 1 \
    2>"$work/first.err" &
holder=$!
for _ in $(seq 1 300); do
    [ -e "$store/window.lock" ] && ! flock -n "$store/window.lock" true && break
    sleep 0.1
done
! flock -n "$store/window.lock" true || fail "the first reporter's window holds no lock"
headless "$pending" "Kestrel Paint" 0.9 Linux en "$work/dumps" second "It froze." 1 \
    2>"$work/second.err" || fail "the second reporter failed"
grep -q "is open already; no second window" "$work/second.err" || fail "the second said nothing"
[ ! -e "$work/dumps/second.dmp" ] || fail "the second report was left where it was"
[ "$(cat "$store"/*.dmp)" = "MDMP second" ] || fail "the store does not hold the second report"
grep -qx "text=prod=Kestrel Paint" "$store"/*.record || fail "the record has another product"
grep -qxF 'text=comments_=\x0AIt froze.' "$store"/*.record || fail "the record has other words"
[ "$(record_line attempts)" = "attempts=0" ] || fail "the kept report counts an attempt"
# Nor does --send-pending open a window beside the dialog.
send_pending "$pending" 2>"$work/busy.err" || fail "--send-pending beside the dialog failed"
grep -q "is open already" "$work/busy.err" || fail "--send-pending beside the dialog said nothing"
kill "$holder"
wait "$holder" || true
holder=

# The choice given: sent without a window, so without a display; nobody listens at the built-in
# port in the test's own network, so the report waits with one attempt.
printf 'send pending reports without asking\n' >"$state/auto-send-consent"
send_pending "$pending" 2>"$work/auto.err" || fail "--send-pending with the choice failed"
grep -q "was not sent (connect)" "$work/auto.err" || fail "the report was not tried"
[ "$(record_line attempts)" = "attempts=1" ] || fail "the attempt was not noted"

# Forgotten: --send-pending asks again, in a window, which this run has no display for.
headless "$pending" --forget-consent 2>"$work/forget.err" || fail "--forget-consent failed"
[ ! -e "$state/auto-send-consent" ] || fail "the choice is still there"
status=0
send_pending "$pending" 2>"$work/asks.err" || status=$?
if [ "$status" = 0 ] || ! grep -qi "display" "$work/asks.err"; then
    fail "--send-pending did not want its window after the choice was forgotten ($status)"
fi
[ "$(record_line attempts)" = "attempts=1" ] || fail "the report was tried unasked"
echo "PASS: nothing pending, two reporters at once, the choice given and forgotten"
