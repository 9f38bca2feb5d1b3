#!/bin/sh
# Runs a command on an X server of its own whose desktop asks for DPI pixels
# per inch, the way KDE Plasma and Xfce set it under X11 (the resource
# Xft.dpi), and returns the command's status.
#
#   xvfb-dpi.sh DPI COMMAND [ARG...]
#
# The server takes a free display number and ends with the command.
set -eu
dpi=$1
shift
dir=$(mktemp -d)
# -noreset: the resource stays when xprop, the first client, disconnects.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset \
    3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
done
[ -s "$dir/display" ] || {
    cat "$dir/log" >&2
    echo "xvfb-dpi: the X server did not start" >&2
    exit 1
}
DISPLAY=:$(cat "$dir/display")
export DISPLAY
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$dpi")"
QT_QPA_PLATFORM=xcb "$@"
