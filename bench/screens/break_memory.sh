#!/usr/bin/env bash
# Memory through one whole break on a real display: the program runs at program speed
# (--fast: a minute lasts a second) through a 20-minute block, the wheel, a 10-minute
# break and its check-in (--break-demo answers them), then the next block. Every quarter
# second it reads the process's resident memory (VmRSS) and what only it holds (private
# pages, from smaps_rollup), with the stage of the day; it prints the figures of each
# phase against the work block's. Goal: a break costs at most 40 MiB over the block.
# Usage: break_memory.sh [-s WxH] [-m MONITORS] [BUILD_DIR]   (default 2560x1440, 1, build)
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
[ -x "$program" ] || { echo "break_memory: $program is not built" >&2; exit 1; }
w=${size%x*}
h=${size#*x}

scratch=$(mktemp -d)
x_pid=
bus_pid=
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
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
    for i in $(seq 0 $((monitors - 1))); do
        xrandr --setmonitor "M$i" "$w/$((w * 254 / 960))x$h/$((h * 254 / 960))+$((i * w))+0" \
            "$([ "$i" = 0 ] && echo screen || echo none)"
    done
fi
. "$(dirname "${BASH_SOURCE[0]}")/../desktop/private_bus.sh"
start_private_bus "$scratch"
mkdir -p "$scratch/home" "$scratch/runtime" && chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# A set-up user in classic mode: a 20-minute block, a 10-minute break, no evening.
sandbox=$scratch/sandbox
mkdir -p "$sandbox"
cat > "$sandbox/com.kestiv.wrenfield.sandbox.json" <<JSON
{"values": {"workMode": {"string": "classic"}, "setupDone": {"bool": true},
            "morningDay": {"string": "$(date +%F)"}, "work": {"int": 20}, "break": {"int": 10},
            "weekendsOff": {"bool": false}, "eveningLock": {"bool": false}, "workEnd": {"int": 24}},
 "wrenfieldDefaults": 1}
JSON
"$program" --sandbox "$sandbox" --fast --go --break-demo >/dev/null 2>&1 &
pid=$!

# One sample a line: seconds, stage, VmRSS kB, private kB.
samples=$scratch/samples
stage_of() {
    grep -A2 '"stage"' "$sandbox/com.kestiv.wrenfield.sandbox.json" 2>/dev/null |
        sed -n 's/.*"string": *"\([a-zA-Z]*\)".*/\1/p' | head -n1
}
start=$(date +%s.%N)
done_at=
while kill -0 "$pid" 2>/dev/null; do
    now=$(date +%s.%N)
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    priv=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s + 0}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    echo "$(echo "$now - $start" | bc) $(stage_of) $rss $priv" >> "$samples"
    if [ -z "$done_at" ] && [ -e "$sandbox/break-demo.txt" ]; then done_at=$now; fi
    if [ -n "$done_at" ] && [ "$(echo "$now - $done_at > 5" | bc)" = 1 ]; then break; fi
    if [ "$(echo "$now - $start > 90" | bc)" = 1 ]; then
        echo "break_memory: the break did not run through within 90 s" >&2
        exit 1
    fi
    sleep 0.25
done
awk -v size="$size" -v m="$monitors" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
  { t = $1; st = $2; rss = $3 / 1024; priv = $4 / 1024
    if (st == "" ) st = "working"
    if (t < 8) next                       # start-up settles
    if (!seen[st]++) order[++n] = st
    if (rss > peak[st]) { peak[st] = rss; peakp[st] = priv }
    if (phase_changes == 0 && st == "working") { base = rss; basep = priv }
    if (st != "working") phase_changes = 1
    if (phase_changes && st == "working") { after = rss; afterp = priv }
  }
  END {
    printf "%s x %d monitor(s), load %s\n", size, m, load
    printf "  work block             resident %6.1f MiB, private %6.1f MiB\n", base, basep
    for (i = 1; i <= n; i++) if (order[i] != "working")
      printf "  peak in %-14s resident %6.1f MiB (%+6.1f), private %6.1f MiB (%+6.1f)\n", order[i], peak[order[i]], peak[order[i]] - base, peakp[order[i]], peakp[order[i]] - basep
    printf "  next block             resident %6.1f MiB (%+6.1f), private %6.1f MiB (%+6.1f)\n", after, after - base, afterp, afterp - basep
  }' "$samples"
