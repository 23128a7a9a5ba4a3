#!/usr/bin/env bash
# Instructions each program executes from exec until it rests with its window drawn, counted
# by valgrind --tool=callgrind (all threads): a figure that other load on the machine does
# not disturb, for telling small start-up changes apart. Waiting (X round trips, the window
# manager, D-Bus) costs no instructions and shows only in the wall times. Run inside one X
# session (tests/e2e/xsession). Prints "label<TAB>instructions" a program.
# Environment: LAUNCHMAP, WORK_TEMPLATE, PROGRAMS (as for bench/startup.sh), E2E_DIR.
set -euo pipefail
source "$E2E_DIR/lib.sh"
mapfile -t programs < <(printf '%s\n' "$PROGRAMS" | sed '/^$/d')

for p in "${programs[@]}"; do
    IFS='|' read -r label envs cmd <<<"$p"
    [[ $envs == *@BUS@* ]] && continue # a session bus of its own is bench/startup.sh's
    work=$(mktemp -d "${TMPDIR:-/tmp}/vespalia-work.XXXXXX")
    cp -r "$WORK_TEMPLATE"/. "$work/"
    # shellcheck disable=SC2086  # the command and its assignments are word lists
    (cd "$work" && exec env $envs "$LAUNCHMAP" -t 120 -- valgrind --tool=callgrind \
        --callgrind-out-file="$work/.cg" --dump-instr=no $cmd >"$work/.lm" 2>"$work/.err") &
    timer=$!
    # valgrind runs the program in its own process: launchmap's child owns the window.
    pid=
    if wait_until 130 grep -q '^pid=' "$work/.lm"; then
        pid=$(sed -n 's/^pid=\([0-9]*\).*/\1/p' "$work/.lm")
        # Resting: no thread has run for one second (valgrind is slow to finish a frame).
        last=-1 quiet=0 deadline=$(($(date +%s) + 120))
        while ((quiet < 5)) && (($(date +%s) < deadline)); do
            sleep 0.2
            now=$(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s + 0}')
            if [[ $now == "$last" ]]; then ((quiet += 1)); else quiet=0; fi
            last=$now
        done
    else
        echo "work: $label showed no window" >&2
    fi
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    wait "$timer" 2>/dev/null || true
    total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$work/.cg" 2>/dev/null | head -n1)
    [[ -n $total ]] || total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$work/.cg" 2>/dev/null | head -n1)
    printf '%s\t%s\n' "$label" "${total:--1}"
    rm -rf "$work"
done
