#!/bin/sh
# Runs a command on a desktop of its own: an X server, the openbox window
# manager (so windows are given the focus and placed as on a desktop) and a
# session bus, and returns the command's status.
#
#   xvfb-desktop.sh COMMAND [ARG...]
#
# SARVELIK_SCREEN gives the screen's size (default 1280x800). The server
# takes a free display number; everything ends with the command.
set -eu
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${SARVELIK_SCREEN:-1280x800}x24" -nolisten tcp -noreset \
    3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
wm=
trap '[ -n "$wm" ] && kill $wm 2>/dev/null; kill $server 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
done
[ -s "$dir/display" ] || {
    cat "$dir/log" >&2
    echo "xvfb-desktop: the X server did not start" >&2
    exit 1
}
DISPLAY=:$(cat "$dir/display")
export DISPLAY
openbox --sm-disable >"$dir/wm.log" 2>&1 &
wm=$!
# The window manager is up once it has taken the screen's selection.
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
QT_QPA_PLATFORM=xcb dbus-run-session -- "$@"
