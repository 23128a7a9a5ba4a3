#!/usr/bin/env bash
# Start-up, idle memory and idle wakeups of the companion and of the reference programs, run
# inside one X session (tests/e2e/xsession). Interleaved: each round starts every program
# once, in an order that rotates from round to round. Prints one tab-separated line a run:
#   label round map_ms paint_ms rss_kb pss_kb private_dirty_kb switches_per_s cpu_ms_per_s
#   map_cpu_ms paint_cpu_ms
# (the last two: CPU time the program had used when its window was mapped, and drawn)
#
# Environment: LAUNCHMAP (the launch timer), VESPALIA (the binary), WORK_TEMPLATE (a
# working directory with surface/ and list.gif), ROUNDS, IDLE_SECONDS, and PROGRAMS: one
# program a line, "label|environment assignments|command", e.g.
#   companion||$VESPALIA
#   xcowsay||/usr/games/xcowsay --time=0 moo
set -euo pipefail
source "$E2E_DIR/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/idle.sh"

rounds=${ROUNDS:-7}
idle_seconds=${IDLE_SECONDS:-5}
mapfile -t programs < <(printf '%s\n' "$PROGRAMS" | sed '/^$/d')

# "@BUS@" in a program's environment: the address of a session bus of this run's own, as a
# desktop session has one (the session itself has none).
if [[ $PROGRAMS == *@BUS@* ]]; then
    bus_file=$(mktemp)
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$bus_file" 2>"$bus_file.log" &
    bus_pid=$!
    trap 'kill $bus_pid 2>/dev/null || true; rm -f "$bus_file" "$bus_file.log"' EXIT
    wait_until 10 grep -q . "$bus_file" || { echo "no session bus" >&2; exit 1; }
    bus=$(head -n1 "$bus_file")
    programs=("${programs[@]//@BUS@/$bus}")
fi

# Sum over all threads: context switches.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }

# One run of one program: start it, time the map, wait for it to rest, measure, end it.
run_one()
{
    local label=$1 envs=$2 cmd=$3 round=$4
    local work out pid line
    work=$(mktemp -d "${TMPDIR:-/tmp}/vespalia-bench.XXXXXX")
    cp -r "$WORK_TEMPLATE"/. "$work/"
    out=$work/.launchmap
    # shellcheck disable=SC2086  # the command and its assignments are word lists
    (cd "$work" && exec env $envs "$LAUNCHMAP" -t 20 -- $cmd >"$out" 2>"$work/.stderr") &
    local timer=$!
    wait_until 25 grep -q '^pid=' "$out" || { echo "$label: no start report" >&2; cat "$work/.stderr" >&2; }
    line=$(head -n1 "$out")
    pid=$(sed -n 's/^pid=\([0-9]*\).*/\1/p' <<<"$line")
    local map paint map_cpu paint_cpu
    map=$(sed -n 's/.* map_ms=\([-0-9.]*\).*/\1/p' <<<"$line")
    paint=$(sed -n 's/.* paint_ms=\([-0-9.]*\).*/\1/p' <<<"$line")
    map_cpu=$(sed -n 's/.* map_cpu_ms=\([-0-9.]*\).*/\1/p' <<<"$line")
    paint_cpu=$(sed -n 's/.* paint_cpu_ms=\([-0-9.]*\).*/\1/p' <<<"$line")
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null && ((round == 0)); then
        : # a warm-up run: nothing to measure
    elif [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
        wait_idle "$pid" 10
        local rss pss pd s0 s1 c0 c1
        read -r rss pss pd < <(awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} /^Private_Dirty:/ {d=$2} END {print r, p, d}' /proc/"$pid"/smaps_rollup)
        s0=$(switches "$pid")
        c0=$(cpu_ns "$pid")
        sleep "$idle_seconds" # the measuring window itself
        s1=$(switches "$pid")
        c1=$(cpu_ns "$pid")
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$label" "$round" "$map" "$paint" \
            "$rss" "$pss" "$pd" \
            "$(awk -v a="$s0" -v b="$s1" -v t="$idle_seconds" 'BEGIN {printf "%.2f", (b - a) / t}')" \
            "$(awk -v a="$c0" -v b="$c1" -v t="$idle_seconds" 'BEGIN {printf "%.3f", (b - a) / 1e6 / t}')" \
            "$map_cpu" "$paint_cpu"
    else
        echo "$label: did not stay up; stderr:" >&2
        cat "$work/.stderr" >&2
    fi
    if [[ -n $pid ]]; then
        kill "$pid" 2>/dev/null || true
        wait_until 5 ended "$pid" || kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$timer" 2>/dev/null || true
    rm -rf "$work"
}

# One unrecorded run of each first, so that every program starts from a warm page cache.
for p in "${programs[@]}"; do
    IFS='|' read -r label envs cmd <<<"$p"
    run_one "$label" "$envs" "$cmd" 0
done
n=${#programs[@]}
for ((r = 1; r <= rounds; r++)); do
    for ((i = 0; i < n; i++)); do
        IFS='|' read -r label envs cmd <<<"${programs[(i + r) % n]}"
        run_one "$label" "$envs" "$cmd" "$r"
    done
done
