#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command while the Linux crashcollector serves on a free port of 127.0.0.1, and names
# it to the command: CRASHREPORTER_TEST_RECEIVER is its upload URL,
# CRASHREPORTER_TEST_RECEIVER_STORAGE its storage folder as a Windows program under Wine
# sees it.
#
#   with_receiver.sh CRASHCOLLECTOR COMMAND [ARGUMENT...]
set -euo pipefail
. "$(dirname "$0")/../support/receiver-run.sh"
start_receiver "$1" 0
shift
mkdir -p "$work/reports"
CRASHREPORTER_TEST_RECEIVER=$(sed -n 's/^crashcollector: listening on \([^,]*\),.*/\1/p' "$work/collector.log")
export CRASHREPORTER_TEST_RECEIVER CRASHREPORTER_TEST_RECEIVER_STORAGE="Z:$work/reports"
"$@"
