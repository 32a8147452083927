#!/usr/bin/env bash
# What the morning check-in costs while it waits (it is up from 05:00 until the user
# acts): starts the real program on a private X server with a set-up sandbox whose day
# opens with the morning check-in, waits for the full-screen check-in, lets it settle and
# samples its CPU time (all threads, /proc/PID/task/*/schedstat) and its wake-ups
# (voluntary context switches) over a window; then does the same for a bare Qt window of
# the screen's size on the same X server, and prints both lines with the load.
# Goal: at most 15 wake-ups a second.
# Usage: morning_idle.sh PATH/TO/wrenfield [seconds] [WxH]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
size=${3:-1920x1080}
exec "$here/../desktop/with_xvfb.sh" -s "$size" "$here/morning_idle_run.sh" "$1" "${2:-60}" "$size"
