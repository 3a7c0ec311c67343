# Sourced by the scripts that drive the dialog on an X display.

# Waits up to 30 s for a visible top-level window of exactly that title and prints its id;
# prints nothing when none comes.
window() { timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1; }
