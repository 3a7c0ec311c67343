# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the tests that upload to the real crashcollector: a work folder that goes at exit,
# fail, the receiver storing into $work/reports, and the checks of what it stored.

work=$(mktemp -d)
collector_pid=
cleanup() {
    if [ -n "$collector_pid" ]; then kill "$collector_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# start_receiver CRASHCOLLECTOR [PORT]: PORT defaults to the built-in report URL's 8080, and 0
# takes a free one. Returns once the receiver's readiness line, which names its upload URL, is
# written.
start_receiver() {
    # The log exists before tail follows it: made by the receiver's own redirection, it might
    # not be there yet when tail opens it.
    : >"$work/collector.log"
    "$1" --port "${2:-8080}" --storage "$work/reports" >>"$work/collector.log" 2>&1 &
    collector_pid=$!
    # The line followed as it is written; tail stops with the receiver, or at the limit.
    grep -q -m1 listening < <(timeout 30 tail -n +1 -f --pid="$collector_pid" "$work/collector.log") ||
        fail "the receiver did not start: $(cat "$work/collector.log")"
}

# check_stored_report COMMENTS REPORT_FILE: the one stored report against the dump sent
# ($work/expected.dmp), the comments and the product, and the report file gone; prints the
# report's folder.
check_stored_report() {
    local comments=$1 report_file=$2 report
    report=$(find "$work/reports" -mindepth 1 -maxdepth 1 -type d)
    [ "$(printf '%s\n' "$report" | grep -c .)" -eq 1 ] || fail "expected one stored report, found: $report"
    cmp -s "$work/expected.dmp" "$report/upload_file_minidump.dmp" || fail "the stored dump differs"
    [ "$(cat "$report/fields/comments_.txt")" = "$comments" ] ||
        fail "comments arrived as: $(cat "$report/fields/comments_.txt")"
    [ "$(cat "$report/fields/prod.txt")" = "Orvane Studio" ] || fail "wrong product"
    [ ! -e "$report_file" ] || fail "the report file was not deleted"
    printf '%s\n' "$report"
}
