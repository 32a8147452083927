#!/bin/sh
# Renders each scene at each size with two builds of the program, one right after the
# other (each on a fresh sandbox), and compares the pictures pixel for pixel. Both run at
# one frozen moment (libfaketime), so the scenes that show the time or move with it compare
# too. The wheel scenes with a strip ("spin", "spin-fast" …) shuffle it anew on every run
# and so differ from run to run: screens_wheel_frames compares the wheel's frames instead.
# Usage: compare_snapshots.sh BEFORE_BINARY AFTER_BINARY DIFF_TOOL OUTDIR [SCENE...]
set -u
[ $# -ge 4 ] || { echo "usage: $0 BEFORE AFTER DIFF_TOOL OUTDIR [SCENE...]" >&2; exit 2; }
before=$1 after=$2 diff=$3 out=$4
shift 4
scenes=${*:-"pick break done done-chore review preview morning dayoff-reset dayoff-capacity evening spin-box dashboard dashboard-break dashboard-working dashboard-ready welcome house"}
sizes="1280x800 1366x768 1728x1117 2560x1440"
mkdir -p "$out"
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -f "$faketime" ] || { echo "compare_snapshots: $faketime is not installed (libfaketime)" >&2; exit 2; }
status=0
for scene in $scenes; do
  for size in $sizes; do
    for side in before after; do
      bin=$before; [ $side = after ] && bin=$after
      box=$(mktemp -d)
      LD_PRELOAD="$faketime" FAKETIME="2026-03-11 10:00:00" \
        "$bin" --sandbox "$box" --snapshot "$scene" "$out/$scene-$size-$side.png" "$size" >/dev/null 2>"$out/$scene-$size-$side.log"
      rm -rf "$box"
    done
    printf '%-18s %-10s ' "$scene" "$size"
    "$diff" "$out/$scene-$size-before.png" "$out/$scene-$size-after.png" || status=1
  done
done
exit $status
