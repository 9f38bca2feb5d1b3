#!/bin/sh
# Runs a command on a desktop of its own: an X server (xvfb-dpi.sh, at 96
# pixels per inch), the openbox window manager (so windows are given the
# focus and placed as on a desktop) and a session bus, and returns the
# command's status.
#
#   xvfb-desktop.sh COMMAND [ARG...]
#
# Everything ends with the command.
set -eu
if [ -z "${SARVELIK_DESKTOP_UP:-}" ]; then
    SARVELIK_DESKTOP_UP=1 exec sh "$(dirname "$0")/xvfb-dpi.sh" 96 sh "$0" "$@"
fi
log=$(mktemp)
openbox --sm-disable >"$log" 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true; wait $wm 2>/dev/null || true; rm -f "$log"' EXIT
# The window manager is up once it has named itself on the root window.
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
dbus-run-session -- "$@"
