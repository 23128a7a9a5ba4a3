#!/usr/bin/env bash
# Instructions each program executes from exec until its window's first drawing reaches the
# X server, counted by valgrind --tool=callgrind (all threads): a figure that other load on
# the machine does not disturb, for telling small start-up changes apart. launchmap -k ends
# the program the moment the drawing arrives, so work moved after the first frame does not
# count. Waiting (X round trips, the window manager, D-Bus) costs no instructions and shows
# only in the wall times. Run inside one X session (tests/e2e/xsession). Prints
# "label<TAB>instructions" a program.
# Environment: LAUNCHMAP, WORK_TEMPLATE, PROGRAMS (as for bench/startup.sh), E2E_DIR.
set -euo pipefail
source "$E2E_DIR/lib.sh"
mapfile -t programs < <(printf '%s\n' "$PROGRAMS" | sed '/^$/d')

for p in "${programs[@]}"; do
    IFS='|' read -r label envs cmd <<<"$p"
    [[ $envs == *@BUS@* ]] && continue # a session bus of its own is bench/startup.sh's
    work=$(mktemp -d "${TMPDIR:-/tmp}/vespalia-work.XXXXXX")
    cp -r "$WORK_TEMPLATE"/. "$work/"
    # A first start at full speed, as bench/startup.sh makes one: the first GTK program in a
    # new X session does much more than the next one.
    # shellcheck disable=SC2086
    (cd "$work" && exec env $envs "$LAUNCHMAP" -k -t 20 -- $cmd >/dev/null 2>&1) || true
    rm -f "$work/config"
    # valgrind runs the program in its own process: launchmap's child owns the window.
    # shellcheck disable=SC2086  # the command and its assignments are word lists
    (cd "$work" && exec env $envs "$LAUNCHMAP" -k -t 180 -- valgrind --tool=callgrind \
        --callgrind-out-file="$work/.cg" --dump-instr=no $cmd >"$work/.lm" 2>"$work/.err") || true
    total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$work/.cg" 2>/dev/null | head -n1)
    [[ -n $total ]] || total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$work/.cg" 2>/dev/null | head -n1)
    grep -q 'paint_ms=[0-9]' "$work/.lm" 2>/dev/null || { echo "work: $label drew nothing" >&2; total=-1; }
    printf '%s\t%s\n' "$label" "${total:--1}"
    rm -rf "$work"
done
