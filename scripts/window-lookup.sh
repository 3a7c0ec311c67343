# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the scripts that drive the dialog on an X display: finding windows, screenshots.

# The regular expression of exactly that title, for xdotool's --name.
# shellcheck disable=SC2016 # sed's expression, not the shell's
title_pattern() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\\.*^$(){}?+|]/\\&/g')"; }

# Waits up to 30 s for a visible top-level window of exactly that title and prints its id;
# prints nothing when none comes. A window that goes while xdotool looks at it (Wine makes and
# drops a few as a program starts) ends xdotool with an X error, so a failed search is made
# again.
window() {
    local deadline=$((SECONDS + 30)) found=
    while [ -z "$found" ] && [ "$SECONDS" -lt "$deadline" ]; do
        found=$(timeout $((deadline - SECONDS)) \
            xdotool search --sync --onlyvisible --name "$(title_pattern "$1")" 2>/dev/null | head -n 1) || sleep 0.1
    done
    [ -z "$found" ] || printf '%s\n' "$found"
}

# The screen outside the windows is black, so trimming leaves the windows alone.
screenshot() { import -window root "$1" && convert "$1" -trim +repage "$1"; }

# The crash dialog's window, by the title the build gave it (CRASHREPORTER_WINDOW_TITLE), which
# a build with a maker's title passes in CRASHREPORTER_DIALOG_TITLE.
dialog_window() { window "${CRASHREPORTER_DIALOG_TITLE:-Orvane crash reporter}"; }
