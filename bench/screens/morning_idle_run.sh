#!/usr/bin/env bash
# The inside of morning_idle.sh, run on the private X server and bus.
set -euo pipefail
program=$1
seconds=$2
size=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; wait 2>/dev/null; rm -rf "$scratch"' EXIT

# The floor: a bare Qt window, built here from its one source file.
c++ -std=c++20 -O2 -fPIC "$here/bare_window.cpp" -o "$scratch/bare_window" $(pkg-config --cflags --libs Qt6Widgets)

# A set-up user on a workday without an evening lock, whose morning is not done yet:
# the program opens the day with the morning check-in whatever the hour after 05:00.
mkdir -p "$scratch/app"
cat > "$scratch/app/com.kestiv.wrenfield.sandbox.json" <<JSON
{"values": {"setupDone": {"bool": true}, "weekendsOff": {"bool": false}, "eveningLock": {"bool": false},
            "workEnd": {"int": 24}},
 "wrenfieldDefaults": 1}
JSON

# One line per thread of $pid: its id, CPU nanoseconds and voluntary context switches.
counters() {
    local t ns k val
    for t in /proc/"$pid"/task/*; do
        read -r ns _ < "$t/schedstat" 2>/dev/null || continue
        while read -r k val; do
            if [ "$k" = "voluntary_ctxt_switches:" ]; then echo "${t##*/} $ns $val"; fi
        done < "$t/status" 2>/dev/null
    done
}
# Waits until a visible window of the screen's size shows (at most 30 s).
wait_full_screen() {
    local w
    for _ in $(seq 60); do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            xdotool getwindowgeometry "$w" | grep -q "Geometry: $size" && return 0
        done
        sleep 0.5
    done
    echo "wrenfield: no full-screen window of $size within 30 s" >&2
    exit 1
}
# Samples $pid for $seconds after a settle; prints "cpu% wakeups/s" over the threads
# (a thread started in the window counts from zero, one that ended is left out).
measure() {
    sleep 10
    local t0 t1
    counters > "$scratch/before"; t0=$(date +%s.%N)
    sleep "$seconds"
    counters > "$scratch/after"; t1=$(date +%s.%N)
    awk -v t0="$t0" -v t1="$t1" 'BEGIN { d = t1 - t0 } NR == FNR { ns[$1] = $2; v[$1] = $3; next }
        { cpu += $2 - ns[$1]; wake += $3 - v[$1] }
        END { printf "%.3f %.2f\n", 100 * cpu / 1e9 / d, wake / d }' "$scratch/before" "$scratch/after"
}

"$program" --sandbox "$scratch/app" 2>/dev/null &
pid=$!
wait_full_screen
read -r cpu wake < <(measure)
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=

"$scratch/bare_window" "${size%x*}" "${size#*x}" &
pid=$!
wait_full_screen
read -r bcpu bwake < <(measure)
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=

load=$(cut -d' ' -f1-3 /proc/loadavg)
printf "morning check-in at %s for %d s: CPU %s %% of one core, %s wake-ups/s (load %s)\n" "$size" "$seconds" "$cpu" "$wake" "$load"
printf "bare Qt window at %s for %d s: CPU %s %% of one core, %s wake-ups/s\n" "$size" "$seconds" "$bcpu" "$bwake"
awk -v w="$wake" 'BEGIN { printf "goal at most 15 wake-ups/s: %s\n", (w <= 15) ? "met" : "NOT met" }'
