#!/usr/bin/env bash
# Runs a command on an X server and a session bus of its own, with a scratch
# home, then takes both down. Usage: with_xvfb.sh [-s WxH] command args...
set -euo pipefail
size=1728x1117
if [ "${1:-}" = "-s" ]; then size=$2; shift 2; fi
scratch=$(mktemp -d)
cleanup() {
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
exec 3> "$scratch/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 2>/dev/null &
x_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$scratch/display")"
. "$(dirname "${BASH_SOURCE[0]}")/private_bus.sh"
start_private_bus "$scratch"
mkdir -p "$scratch/home" "$scratch/runtime" && chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
