#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command with a user state folder of its own (XDG_STATE_HOME), made afresh and removed
# after: a test that runs the dialog or the program never writes into the real user's pending
# store, and finds no report a run before it left there. Under Wine the program's state is in
# the build's own Wine prefix, whose LOCALAPPDATA Wine sets itself.
#
#   own-state.sh COMMAND [ARGUMENT...]
set -u
state=$(mktemp -d "${TMPDIR:-/tmp}/crashreporter-state.XXXXXX") || exit 1
trap 'rm -rf "$state"' EXIT
XDG_STATE_HOME=$state "$@"
