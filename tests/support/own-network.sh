#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command in a network namespace of its own, whose only interface is its loopback. The
# tests that upload to the built-in report URL (127.0.0.1:8080) run in one, so neither another
# test run on the machine nor anything else listening there meets them: there, 8080 is free.
# So do the tests on Xvfb: an X server's abstract socket belongs to the network namespace, so
# there nothing else on the machine reaches the test's display, and another root on the
# machine (which does not see this one's lock files in /tmp) does not meet its number.
# Files, and the sockets in them (Wine's server's), are shared as before. A Windows program's sockets are made by Wine's server, so a
# Windows test starts its Wine session inside.
#
# Root makes the namespace plainly. Anyone else makes it in a user namespace, where they are
# root for long enough to bring the loopback up, then a second user namespace maps them back
# to their own user: as a root of its own the command would pass the permission checks that
# tests expect to fail. Where the system allows neither, the command runs on the machine's
# loopback, says so, and needs port 8080 free.
#
#   own-network.sh COMMAND [ARGUMENT...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

case ${1-} in
--inside) # in the new namespace, as its root
    shift
    ip link set lo up
    exec "$@"
    ;;
--inside-as) # the same, then back to the caller's user and group
    uid=$2 gid=$3
    shift 3
    ip link set lo up
    exec unshare --map-user="$uid" --map-group="$gid" "$@"
    ;;
esac

enter() {
    if [ "$(id -u)" -eq 0 ]; then
        unshare --net "$here" --inside "$@"
    else
        unshare --map-root-user --net "$here" --inside-as "$(id -u)" "$(id -g)" "$@"
    fi
}
if ! enter true 2>/dev/null; then
    echo "own-network: no network namespace of its own here (unshare, and ip of iproute2);" \
        "using the machine's loopback, where port 8080 must be free" >&2
    exec "$@"
fi
enter "$@"
