# SPDX-License-Identifier: MIT
# Sourced by the scripts that drive the dialog on an X display: finding windows, screenshots.

# Waits up to 30 s for a visible top-level window of exactly that title and prints its id;
# prints nothing when none comes. A window that goes while xdotool walks the tree (Wine makes
# and drops helper windows as a program starts) ends that search with BadWindow, so the search
# starts again.
window() {
    local deadline=$((SECONDS + 30)) found
    while [ "$SECONDS" -lt "$deadline" ]; do
        found=$(timeout $((deadline - SECONDS)) xdotool search --sync --onlyvisible \
            --name "^$1\$" 2>/dev/null | head -n 1) || true
        [ -z "$found" ] || { echo "$found"; return 0; }
    done
}

# The screen outside the windows is black, so trimming leaves the windows alone.
screenshot() { import -window root "$1" && convert "$1" -trim +repage "$1"; }
