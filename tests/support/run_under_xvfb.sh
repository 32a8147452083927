#!/usr/bin/env bash
# Runs the given test binary under a private Xvfb (its own display number,
# chosen by the server) and stops the server afterwards.
set -euo pipefail
dispfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dispfile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$dispfile"' EXIT
for _ in $(seq 1 100); do
  [ -s "$dispfile" ] && break
  sleep 0.05
done
[ -s "$dispfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dispfile")"
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11 QT_QPA_PLATFORM=xcb
"$@"
