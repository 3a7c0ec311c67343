# SPDX-License-Identifier: MIT
# Sourced by the scripts that drive the dialog on an X display: finding windows, screenshots.

# Waits up to 30 s for a visible top-level window of exactly that title and prints its id;
# prints nothing when none comes.
window() { timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1; }

# The screen outside the windows is black, so trimming leaves the windows alone.
screenshot() { import -window root "$1" && convert "$1" -trim +repage "$1"; }
