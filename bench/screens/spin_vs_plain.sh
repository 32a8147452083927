#!/usr/bin/env bash
# The wheel's frame rate on a real display against a plain full-screen repaint, in one run
# on one private X server: the plain repaint, the program's spin demo (--spin-demo), the
# plain repaint again. Prints the three rates, the machine's load and the ratio of the
# spin to the mean of the two plain runs. A loaded machine slows both; the ratio is what
# to compare (goal: at least 0.95).
# Usage: spin_vs_plain.sh [-s WxH] [-m MONITORS] [BUILD_DIR]
#   -s   the size of each monitor (default 2560x1440)
#   -m   1 or 2 monitors side by side, as RandR monitors of one X screen (default 1)
#   BUILD_DIR holds bin/wrenfield and bench/screens/screens_plain_repaint (default build)
set -euo pipefail
size=2560x1440
monitors=1
while getopts "s:m:" o; do
    case $o in
        s) size=$OPTARG ;;
        m) monitors=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(cd "${1:-build}" && pwd)
program=$build/bin/wrenfield
plain=$build/bench/screens/screens_plain_repaint
for f in "$program" "$plain"; do
    [ -x "$f" ] || { echo "spin_vs_plain: $f is not built" >&2; exit 1; }
done
w=${size%x*}
h=${size#*x}

scratch=$(mktemp -d)
x_pid=
bus_pid=
cleanup() {
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    [ -n "$x_pid" ] && kill "$x_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

exec 3> "$scratch/display"
Xvfb -displayfd 3 -screen 0 "$((w * monitors))x${h}x24" -nolisten tcp -noreset 2>/dev/null &
x_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$scratch/display")"
if [ "$monitors" -gt 1 ]; then
    # Millimetres at 96 dpi; the first monitor is the X screen's, the others are added.
    mm_w=$((w * 254 / 960))
    mm_h=$((h * 254 / 960))
    for i in $(seq 0 $((monitors - 1))); do
        xrandr --setmonitor "M$i" "$w/${mm_w}x$h/${mm_h}+$((i * w))+0" "$([ "$i" = 0 ] && echo screen || echo none)"
    done
fi
. "$(dirname "${BASH_SOURCE[0]}")/../desktop/private_bus.sh"
start_private_bus "$scratch"
mkdir -p "$scratch/home" "$scratch/runtime" && chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

load() { cut -d' ' -f1 /proc/loadavg; }
rate() { sed -n 's/.* = \([0-9]*\) per second$/\1/p' | head -n1; }

load0=$(load)
plain1=$("$plain" 4 2>/dev/null | rate)
"$program" --sandbox "$scratch/sandbox" --spin-demo >/dev/null 2>&1 || true
spin_line=$(head -n1 "$scratch/sandbox/spin-demo.txt" 2>/dev/null || true)
spin=$(echo "$spin_line" | rate)
plain2=$("$plain" 4 2>/dev/null | rate)
load1=$(load)
if [ -z "$spin" ] || [ -z "$plain1" ] || [ -z "$plain2" ]; then
    echo "spin_vs_plain: a run gave no rate (spin demo: '${spin_line}')" >&2
    exit 1
fi
awk -v size="$size" -v m="$monitors" -v p1="$plain1" -v s="$spin" -v p2="$plain2" -v l0="$load0" -v l1="$load1" \
    -v line="$spin_line" -v cores="$(nproc)" 'BEGIN {
  printf "%s x %d monitor(s), load %s then %s on %d cores\n", size, m, l0, l1, cores;
  printf "  plain repaint   %3d per second\n", p1;
  printf "  spin demo       %3d per second (%s)\n", s, line;
  printf "  plain repaint   %3d per second\n", p2;
  printf "  spin / plain    %.2f (goal at least 0.95)\n", s / ((p1 + p2) / 2);
}'
