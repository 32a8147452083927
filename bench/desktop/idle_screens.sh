#!/usr/bin/env bash
# What the program costs on screen while nobody touches it, beside its floor.
#
# Under one Xvfb with one session bus and a tray host (trayer, when installed),
# each scene runs the program at the same time as a bare Qt program with a
# tray icon and one shown window of the workspace's size (bare_tray_window),
# and, with -w, Workrave. After a settle time all of them are sampled over the
# same window, and one line per program says:
#   CPU %        run time of all its threads (/proc/PID/task/TID/schedstat)
#                over the window, in % of one core
#   wake-ups/s   voluntary context switches of all its threads per second
#   USS MiB      private memory (Private_Clean + Private_Dirty of
#                /proc/PID/smaps_rollup) at the window's end; PSS beside it,
#                and the dirty part alone (USS also counts the pages of files
#                only this program maps: its binary, fonts, libraries the
#                others leave alone)
# with the ratio to the bare program (and to Workrave with -w), and the load
# (/proc/loadavg) at the window's end.
#
# Scenes (default: all four): a set-up user in a running work block,
#   classic-open    classic mode, the workspace open (as at launch)
#   classic-closed  classic mode, the workspace closed (Escape, by xdotool)
#   elastic-open    elastic mode, the workspace open
#   elastic-closed  elastic mode, the workspace closed
# and any command given with -x NAME=COMMAND (split on blanks), e.g.
#   -x morning="build/bin/wrenfield --sandbox /tmp/morning-day"
# for a data folder prepared with the stage to look at.
#
# Usage: idle_screens.sh [-s SETTLE] [-d SECONDS] [-g WxH] [-G] [-w] [-x NAME=CMD]...
#                        WRENFIELD BARE_TRAY_WINDOW [SCENE...]
#   -s  settle time before the window (default 15 s)
#   -d  the sampling window (default 60 s)
#   -g  the X screen (default 1920x1080)
#   -G  the focus guard on in the scenes (default off, as for a new user)
#   -w  Workrave beside them too (when installed)
# Goals printed: wake-ups at most 3 a second; USS at most 1.3x the bare
# program's; with -w, CPU at most 0.5x Workrave's.
set -uo pipefail
export LC_ALL=C

settle=15 window=60 geometry=1920x1080 guard=false workrave=0
custom=()
while getopts ":s:d:g:Gwx:" opt; do
    case $opt in
        s) settle=$OPTARG ;;
        d) window=$OPTARG ;;
        g) geometry=$OPTARG ;;
        G) guard=true ;;
        w) workrave=1 ;;
        x) [[ $OPTARG == ?*=?* ]] || { echo "idle_screens: -x needs NAME=COMMAND" >&2; exit 1; }
           custom+=("$OPTARG") ;;
        *) sed -n '2,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0" >&2; exit 1 ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -ge 2 ]] || { sed -n '2,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0" >&2; exit 1; }
program=$(realpath "$1") bare=$(realpath "$2")
shift 2
scenes=("$@")
((${#scenes[@]} || ${#custom[@]})) || scenes=(classic-open classic-closed elastic-open elastic-closed)
for s in "${scenes[@]}"; do
    case $s in classic-open | classic-closed | elastic-open | elastic-closed) ;;
        *) echo "idle_screens: unknown scene $s" >&2; exit 1 ;; esac
done
for t in Xvfb dbus-daemon; do command -v $t >/dev/null || { echo "idle_screens: $t is missing" >&2; exit 1; }; done
if ((workrave)) && ! command -v workrave >/dev/null; then
    echo "idle_screens: workrave is not installed; measured without it" >&2
    workrave=0
fi

scratch=$(mktemp -d)
x_pid= bus_pid= tray_pid=
started=()  # the programs of the running scene
stop_all() {
    local p
    for p in "${started[@]}"; do stop_tree "$p"; done
    started=()
}
# Ends a process and what it started, by process id.
stop_tree() {
    local p kids=()
    for p in $(cat /proc/"$1"/task/*/children 2>/dev/null); do kids+=("$p"); done
    kill "$1" 2>/dev/null
    for p in "${kids[@]}"; do stop_tree "$p"; done
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
cleanup() {
    stop_all
    [ -n "$tray_pid" ] && stop_tree "$tray_pid"
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    [ -n "$x_pid" ] && stop_tree "$x_pid"
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

exec 3> "$scratch/display"
Xvfb -displayfd 3 -screen 0 "${geometry}x24" -nolisten tcp -noreset 2>/dev/null &
x_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || { echo "idle_screens: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$scratch/display")"
. "$(dirname "${BASH_SOURCE[0]}")/private_bus.sh"
start_private_bus "$scratch"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
if command -v trayer >/dev/null; then
    trayer >/dev/null 2>&1 &
    tray_pid=$!
    sleep 1
else
    echo "idle_screens: no tray host (trayer is not installed)" >&2
fi

# A home of its own for one program: $1 its folder.
home_env() {
    mkdir -p "$1/.config" "$1/.local/share" "$1/.cache" "$1/run"
    chmod 700 "$1/run"
    echo "HOME=$1" "XDG_CONFIG_HOME=$1/.config" "XDG_DATA_HOME=$1/.local/share" \
        "XDG_CACHE_HOME=$1/.cache" "XDG_RUNTIME_DIR=$1/run"
}

# A set-up user whose morning is done, in $2 mode with hour-long blocks and
# no evening, so the block started by --go runs all along whatever the hour.
seed_user() {
    mkdir -p "$1/.config/Wrenfield"
    cat > "$1/.config/Wrenfield/com.kestiv.wrenfield.json" <<JSON
{"values": {"workMode": {"string": "$2"}, "setupDone": {"bool": true},
            "morningDay": {"string": "$(date +%F)"}, "work": {"int": 60}, "break": {"int": 5},
            "weekendsOff": {"bool": false}, "eveningLock": {"bool": false}, "workEnd": {"int": 24},
            "focusGuard": {"bool": $guard}},
 "wrenfieldDefaults": 1}
JSON
}

# Starts a program in a home of its own: $1 name, $2 home, the rest the command.
# Sets `last` to its process id.
launch() {
    local name=$1 home=$2
    shift 2
    # shellcheck disable=SC2046  # home_env's words are the assignments
    env $(home_env "$home") "$@" >"$scratch/$name.log" 2>&1 &
    last=$!
    started+=("$last")
}

# The process and all its descendants.
tree() {
    local q=("$1") i=0 p
    while ((i < ${#q[@]})); do
        p=${q[i]}
        ((i++))
        for p in $(cat /proc/"$p"/task/*/children 2>/dev/null); do q+=("$p"); done
    done
    echo "${q[@]}"
}
# One line per thread of a tree: "SAMPLE TID RUN_NS SWITCHES" (run time from
# schedstat, voluntary context switches from status).
threads() {
    local p files=()
    for p in $(tree "$2"); do files+=(/proc/"$p"/task/*/schedstat /proc/"$p"/task/*/status); done
    awk -v n="$1" 'FILENAME ~ /schedstat$/ {split(FILENAME, f, "/"); ns[f[5]] = $1}
        /^voluntary_ctxt_switches:/ {split(FILENAME, f, "/"); sw[f[5]] = $2}
        END {for (t in sw) print n, t, ns[t] + 0, sw[t]}' "${files[@]}" 2>/dev/null
}
# Run time (ns) and wake-ups of a tree over the samples in file $1: a thread
# seen at the first sample counts from there, a later one from nothing; one
# that ended counts up to its last sample.
totals() {
    awk '$1 == 0 {base_ns[$2] = $3; base_sw[$2] = $4}
        {last_ns[$2] = $3; last_sw[$2] = $4}
        END {for (t in last_sw) {ns += last_ns[t] - base_ns[t]; sw += last_sw[t] - base_sw[t]}; print ns + 0, sw + 0}' "$1"
}
# Private and proportional memory of a tree in KiB: "USS PSS DIRTY" (DIRTY:
# the private pages no file backs, which only the program holds).
memory() {
    local p
    for p in $(tree "$1"); do cat /proc/"$p"/smaps_rollup 2>/dev/null; done |
        awk '/^Private_(Clean|Dirty|Hugetlb):/ {u += $2} /^Private_Dirty:/ {d += $2} /^Pss:/ {s += $2}
            END {print u + 0, s + 0, d + 0}'
}

# One scene: $1 its name; `names` and `pids` the programs measured, sampled
# every second over the window.
measure() {
    local scene=$1 i n=0 t0 t1 alive=1 now next
    sleep "$settle"
    for i in "${!pids[@]}"; do
        kill -0 "${pids[i]}" 2>/dev/null && continue
        echo "idle_screens: ${names[i]} ended:"; tail -5 "$scratch/${names[i]}.log" | sed 's/^/  /'
        alive=0
    done
    ((alive)) || return 1
    for i in "${!pids[@]}"; do : > "$scratch/${names[i]}.samples"; done
    t0=$(date +%s%N)
    while :; do
        for i in "${!pids[@]}"; do threads "$n" "${pids[i]}" >> "$scratch/${names[i]}.samples"; done
        now=$(date +%s%N)
        ((now - t0 >= window * 1000000000)) && break
        n=$((n + 1))
        next=$((t0 + n * 1000000000 - now))
        ((next > 0)) && sleep "$(awk -v d="$next" 'BEGIN {printf "%.3f", d / 1e9}')"
    done
    t1=$now
    printf '%s (load %s, %s s)\n' "$scene" "$(cut -d' ' -f1-3 /proc/loadavg)" "$window"
    printf '  %-16s %8s %11s %9s %9s %9s\n' program "CPU %" wake-ups/s "USS MiB" "PSS MiB" "dirty MiB"
    local rows=() ns sw uss pss dirty
    for i in "${!pids[@]}"; do
        read -r ns sw <<<"$(totals "$scratch/${names[i]}.samples")"
        read -r uss pss dirty <<<"$(memory "${pids[i]}")"
        rows[i]=$(awk -v n="$ns" -v s="$sw" -v t="$((t1 - t0))" -v u="$uss" -v p="$pss" -v d="$dirty" \
            'BEGIN {printf "%.3f %.2f %.1f %.1f %.1f", 100 * n / t, s * 1e9 / t, u / 1024, p / 1024, d / 1024}')
        printf '  %-16s %8s %11s %9s %9s %9s\n' "${names[i]}" ${rows[i]}
    done
    # The first program against the bare one (second) and Workrave (third).
    local cpu wk um dm bcpu bum bdm wcpu
    read -r cpu wk um _ dm <<<"${rows[0]}"
    read -r bcpu _ bum _ bdm <<<"${rows[1]}"
    awk -v c="$cpu" -v w="$wk" -v u="$um" -v d="$dm" -v bc="$bcpu" -v bu="$bum" -v bd="$bdm" 'BEGIN {
        printf "  against bare: CPU %.2fx, USS %.2fx (goal <= 1.3x: %s), dirty %.2fx; wake-ups %.2f/s (goal <= 3: %s)\n",
            (bc > 0 ? c / bc : 0), (bu > 0 ? u / bu : 0), (u <= 1.3 * bu ? "met" : "NOT met"), (bd > 0 ? d / bd : 0),
            w, (w <= 3 ? "met" : "NOT met") }'
    if ((${#rows[@]} > 2)); then
        read -r wcpu _ _ _ <<<"${rows[2]}"
        awk -v c="$cpu" -v wc="$wcpu" 'BEGIN {
            printf "  against Workrave: CPU %.2fx (goal <= 0.5x: %s)\n", (wc > 0 ? c / wc : 0), (c <= 0.5 * wc ? "met" : "NOT met") }'
    fi
}

# Closes the workspace of the program $1: Escape in its biggest shown window
# (the other one is its tray icon).
close_workspace() {
    command -v xdotool >/dev/null || { echo "idle_screens: xdotool is missing: the workspace stays open" >&2; return 1; }
    local w="" c
    for _ in $(seq 100); do
        for c in $(xdotool search --all --onlyvisible --pid "$1" --name . 2>/dev/null); do
            xdotool getwindowgeometry "$c" 2>/dev/null | grep -Eq 'Geometry: [0-9]{3,}x' && w=$c
        done
        [ -n "$w" ] && break
        sleep 0.1
    done
    [ -n "$w" ] || { echo "idle_screens: no workspace window to close" >&2; return 1; }
    xdotool windowfocus --sync "$w" key Escape 2>/dev/null
    for _ in $(seq 50); do
        xdotool search --all --onlyvisible --pid "$1" --name . 2>/dev/null | grep -qx "$w" || return 0
        sleep 0.1
    done
    echo "idle_screens: the workspace did not close" >&2
    return 1
}

# The floor and the reference, started beside each scene's program.
beside() {
    launch bare "$scratch/$1-bare" "$bare"
    names+=(bare); pids+=("$last")
    if ((workrave)); then
        launch workrave "$scratch/$1-workrave" workrave
        names+=(workrave); pids+=("$last")
    fi
}

echo "wrenfield idle on screen beside a bare Qt program with tray and window ($DISPLAY ${geometry}, tray host: $([ -n "$tray_pid" ] && echo trayer || echo none); $(nproc) CPUs)"
status=0
for scene in "${scenes[@]}"; do
    home="$scratch/$scene"
    seed_user "$home" "${scene%-*}"
    names=() pids=()
    launch wrenfield "$home" "$program" --go
    names+=(wrenfield); pids+=("$last")
    beside "$scene"
    [[ $scene == *-closed ]] && { sleep 3; close_workspace "${pids[0]}" || status=1; }
    measure "$scene" || status=1
    stop_all
done
for entry in "${custom[@]}"; do
    name=${entry%%=*}
    names=() pids=()
    # shellcheck disable=SC2086  # the command is split on blanks
    launch "$name" "$scratch/$name" ${entry#*=}
    names+=("$name"); pids+=("$last")
    beside "$name"
    measure "$name" || status=1
    stop_all
done
exit $status
