#!/usr/bin/env bash
# Starts the real program on a private X server and bus with a sandbox, lets it
# sit 60 s in a running work block, and prints its resident memory and CPU use
# from /proc. Goal: under 45 MB and under 0.3 % of one core. Then starts it again
# at program speed (--fast) through one whole break (wheel, break, check-in) and
# prints its resident memory at start and after the break. Goal: within 1.2x.
# Usage: idle_footprint.sh PATH/TO/wrenfield [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/with_xvfb.sh" "$here/idle_footprint_run.sh" "$1" "${2:-60}"
