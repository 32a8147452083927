#!/bin/sh
# What the break countdown costs while nobody touches it: puts a fresh sandbox in a
# running break (setup done, the morning check-in done, 20 minutes left of a 25-minute
# break, no calendar) and measures the program on it with idle-measure.sh (its own Xvfb,
# tray host and session bus). Prints idle-measure's line: name, RSS MiB, CPU %, wake-ups/s.
# Usage: countdown_idle.sh PROGRAM IDLE_MEASURE [SECONDS]
set -eu
[ $# -ge 2 ] || { echo "usage: $0 PROGRAM IDLE_MEASURE [SECONDS]" >&2; exit 2; }
program=$1 measure=$2 seconds=${3:-60}
box=$(mktemp -d)
trap 'rm -rf "$box"' EXIT
today=$(date -u +%Y-%m-%d)
end=$(date -u -d '+20 minutes' +%Y-%m-%dT%H:%M:%S.000Z)
act=$(printf '%s' '{"category":"outdoors","daylight":true,"emoji":"🚶","from":8,"how":"Any direction, any pace. Notice three things you have never noticed before.","id":"walk","maxPerDay":2,"minGap":120,"name":"Walk around the block","to":22,"weight":4}' | base64 -w0)
cat >"$box/com.kestiv.wrenfield.sandbox.json" <<JSON
{
    "values": {
        "setupDone": {"bool": true},
        "morningDay": {"string": "$today"},
        "stage": {"string": "onBreak"},
        "endAt": {"date": "$end"},
        "act": {"data": "$act"},
        "dingNote": {"string": "⌚ Your phone dings when it's over."}
    },
    "wrenfieldDefaults": 1
}
JSON
"$measure" -q -n countdown -s 15 -d "$seconds" -- "$program" --sandbox "$box"
