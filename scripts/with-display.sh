#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command on an X display of its own: a new Xvfb with one screen of the size given,
# DISPLAY naming it, the server stopped when the command ends or this script is signalled.
#
# A display number must be free on the whole machine, not only in this network namespace:
# the server's compiled key map goes to a file named by it (server-N.xkm), shared by every
# server on the machine. So the number is claimed the way X servers claim it, by creating
# its lock file in /tmp, here at once (O_EXCL): a number whose lock someone else holds is
# skipped, so two runs never start on the same one. The server then starts on it, and writes
# the number down only once it listens (-displayfd), which is the readiness signal; one that
# cannot listen there (a server without a lock file has the socket) ends at once, and the
# next number is tried.
#
# The server listens only on its abstract socket (no TCP, no file in /tmp/.X11-unix): a file
# there is shared across network namespaces and would be taken over. So no cookie is needed
# either: in a test's network namespace of its own nothing else reaches the display, and
# what runs on it is a test's window.
#
# The search starts at WITH_DISPLAY_FIRST (default 0): a machine that keeps its own servers on
# the low numbers, or a developer who wants to find a test's display, pins where it begins.
#
#   [WITH_DISPLAY_FIRST=N] with-display.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGUMENT...]
set -eu
screen=$1
shift

scratch=$(mktemp -d)
server=
lock=
command=
# shellcheck disable=SC2317 # reached through the EXIT trap
stop() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    [ -z "$lock" ] || rm -f "$lock"
    rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 1' HUP INT TERM

# What the server says goes to a file, shown only if no display starts: it keeps quiet
# warnings (the key map's) out of the tests' output, and it never holds the caller's pipes.
mkfifo "$scratch/display"
number=
candidate=${WITH_DISPLAY_FIRST:-0}
case $candidate in
'' | *[!0-9]*)
    echo "with-display: WITH_DISPLAY_FIRST must be a display number, not \"$candidate\"" >&2
    exit 2
    ;;
esac
last=$((candidate + 200))
while [ -z "$number" ] && [ "$candidate" -lt "$last" ]; do
    # The lock holds this script's process id in the X servers' format, so that they and
    # xvfb-run see the number as taken while the script runs.
    if (set -C && printf '%10d\n' $$ >"/tmp/.X$candidate-lock") 2>/dev/null; then
        lock=/tmp/.X$candidate-lock
        # -noreset: by default the server resets when its last client goes (the accessibility
        # bus's launcher is one, just before the program connects) and refuses connections
        # meanwhile; a display that serves one test has no use for a reset.
        Xvfb ":$candidate" -nolock -noreset -displayfd 3 -screen 0 "$screen" -nolisten tcp \
            -nolisten unix 3>"$scratch/display" >/dev/null 2>"$scratch/server.log" &
        server=$!
        read -r number <"$scratch/display" || true
        if [ -z "$number" ]; then
            wait "$server" || true
            server=
            rm -f "$lock"
            lock=
            grep -q "already running" "$scratch/server.log" || break
        fi
    fi
    candidate=$((candidate + 1))
done
if [ -z "$number" ]; then
    echo "with-display: no display started; the last Xvfb said:" >&2
    cat "$scratch/server.log" >&2
    exit 1
fi
export DISPLAY=":$number"

# The command runs beside this script, so that a signal reaches the trap at once: it is
# passed on to the command, whose own end is waited for before the server stops.
exec 4<&0
"$@" <&4 4<&- &
command=$!
exec 4<&-
trap 'kill -TERM "$command" 2>/dev/null' HUP INT TERM
while :; do
    status=0
    wait "$command" || status=$?
    kill -0 "$command" 2>/dev/null || break
done
exit "$status"
