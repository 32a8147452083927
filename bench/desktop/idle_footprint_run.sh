#!/usr/bin/env bash
# The inside of idle_footprint.sh, run on the private X server and bus.
set -euo pipefail
program=$1
seconds=$2
sandbox=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; wait 2>/dev/null; rm -rf "$sandbox"' EXIT

# A set-up user in classic mode with a `work`-minute block, a 1-minute break and no
# evening, so the block runs all along whatever the hour; the focus guard is on. $1: app folder, $2: minutes.
seed() {
    mkdir -p "$1"
    cat > "$1/com.kestiv.wrenfield.sandbox.json" <<JSON
{"values": {"workMode": {"string": "classic"}, "setupDone": {"bool": true},
            "morningDay": {"string": "$(date +%F)"}, "work": {"int": $2}, "break": {"int": 1},
            "weekendsOff": {"bool": false}, "eveningLock": {"bool": false}, "workEnd": {"int": 24},
            "focusGuard": {"bool": true}},
 "wrenfieldDefaults": 1}
JSON
}
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
stop() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=; }

# 1. Idle in a 25-minute work block: memory and CPU over `seconds`.
seed "$sandbox/idle" 25
suite="$sandbox/idle/com.kestiv.wrenfield.sandbox.json"
"$program" --sandbox "$sandbox/idle" --go 2>/dev/null &
pid=$!
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
sleep 10 # start-up settles
c0=$(cpu); t0=$(date +%s.%N)
sleep "$seconds"
c1=$(cpu); t1=$(date +%s.%N)
rss_idle=$(rss)
hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
stage=$(grep -A2 '"stage"' "$suite" | sed -n 's/.*"string": *"\([a-zA-Z]*\)".*/\1/p' | head -n1)
stop
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" -v rss="$rss_idle" -v hwm="$hwm" \
    -v st="$stage" -v s="$seconds" 'BEGIN {
  cpu = (c1 - c0) / hz; pct = 100 * cpu / (t1 - t0);
  printf "wrenfield in a work block (stage %s) for %d s: resident %.1f MB (peak %.1f MB), CPU %.2f s = %.3f %% of one core\n", st, s, rss / 1024, hwm / 1024, cpu, pct;
  printf "goal under 45 MB and under 0.3 %%: %s\n", (rss / 1024 < 45 && pct < 0.3) ? "met" : "NOT met";
}'

# 2. One whole break at program speed (--fast: a minute lasts a second): a 20-minute
# block, the wheel, a 1-minute break and its check-in answered (--break-demo), then
# idle in the next block. Resident memory at start against after the break.
seed "$sandbox/break" 20
"$program" --sandbox "$sandbox/break" --fast --go --break-demo 2>/dev/null &
pid=$!
sleep 10 # start-up settles; the block runs to 20 s
rss_start=$(rss)
for _ in $(seq 1 120); do
    [ -e "$sandbox/break/break-demo.txt" ] && break
    sleep 0.5
done
if [ ! -e "$sandbox/break/break-demo.txt" ]; then
    echo "wrenfield: the break did not run through within 60 s" >&2
    exit 1
fi
sleep 5 # the next block settles (it runs 20 s)
rss_after=$(rss)
hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
stop
awk -v a="$rss_start" -v b="$rss_after" -v hwm="$hwm" 'BEGIN {
  printf "wrenfield around one whole break: resident %.1f MB at start, %.1f MB after the break (peak %.1f MB), ratio %.2f\n", a / 1024, b / 1024, hwm / 1024, b / a;
  printf "goal after the break within 1.2x the start: %s\n", (b / a <= 1.2) ? "met" : "NOT met";
}'
