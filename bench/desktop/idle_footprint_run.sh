#!/usr/bin/env bash
# The inside of idle_footprint.sh, run on the private X server and bus.
set -euo pipefail
program=$1
seconds=$2
sandbox=$(mktemp -d)
suite="$sandbox/app/com.kestiv.wrenfield.sandbox.json"
mkdir -p "$(dirname "$suite")"
# A set-up user in classic mode with a 25-minute block and no evening, so the
# block runs all along whatever the hour.
cat > "$suite" <<JSON
{"values": {"workMode": {"string": "classic"}, "setupDone": {"bool": true},
            "morningDay": {"string": "$(date +%F)"}, "work": {"int": 25},
            "weekendsOff": {"bool": false}, "eveningLock": {"bool": false}, "workEnd": {"int": 24}},
 "wrenfieldDefaults": 1}
JSON
"$program" --sandbox "$sandbox/app" --go 2>/dev/null &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$sandbox"' EXIT
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
sleep 10 # start-up settles
c0=$(cpu); t0=$(date +%s.%N)
sleep "$seconds"
c1=$(cpu); t1=$(date +%s.%N)
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
stage=$(grep -A2 '"stage"' "$suite" | sed -n 's/.*"string": *"\([a-zA-Z]*\)".*/\1/p')
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" -v rss="$rss" -v hwm="$hwm" \
    -v st="$stage" -v s="$seconds" 'BEGIN {
  cpu = (c1 - c0) / hz; pct = 100 * cpu / (t1 - t0);
  printf "wrenfield in a work block (stage %s) for %d s: resident %.1f MB (peak %.1f MB), CPU %.2f s = %.3f %% of one core\n", st, s, rss / 1024, hwm / 1024, cpu, pct;
  printf "goal under 45 MB and under 0.3 %%: %s\n", (rss / 1024 < 45 && pct < 0.3) ? "met" : "NOT met";
}'
