#!/usr/bin/env bash
# Where the companion's start-up goes before its first frame, run inside one X session
# (tests/e2e/xsession). Writes into OUT:
#   strace-summary.txt   system calls by count and time (strace -c -f)
#   strace-files.txt     files opened, by kind (fonts, plugins, icons, input methods, ...)
#   strace-timeline.txt  every call with its time since exec (strace -f -r -tt)
#   callgrind.out, callgrind-inclusive.txt, callgrind-self.txt (valgrind --tool=callgrind)
#   perf.txt             where perf can sample here (perf record -g), else why not
# Each tool runs the program until its character window is mapped and drawn, then ends it.
# Environment: LAUNCHMAP, VESPALIA, WORK_TEMPLATE, OUT, and EXTRA_ENV (assignments for the
# companion, e.g. QT_XCB_GL_INTEGRATION=none) to profile a variant.
set -euo pipefail
source "$E2E_DIR/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/idle.sh"
mkdir -p "$OUT"

# run_traced PREFIX...: the companion under PREFIX in a fresh working directory, until its
# character window is drawn; the PREFIX tool gets a TERM once it is.
run_traced()
{
    local work
    work=$(mktemp -d "${TMPDIR:-/tmp}/vespalia-prof.XXXXXX")
    cp -r "$WORK_TEMPLATE"/. "$work/"
    (cd "$work" && exec env ${EXTRA_ENV:-} "$@" "$VESPALIA") >"$work/.out" 2>"$work/.err" &
    local tool=$!
    if ! wait_until 120 xdotool search --onlyvisible --classname vespalia; then
        echo "profile: no window under: $*" >&2
        tail -n 20 "$work/.err" >&2
    fi
    # Let the first paint land before the tool is stopped: wait for the process to rest.
    # The companion is the tool itself (valgrind) or its child (strace, perf); never look
    # beyond them, other sessions may run their own copies.
    local target=$tool p
    for p in $(pgrep -P "$tool" || true); do
        tr '\0' ' ' </proc/"$p"/cmdline 2>/dev/null | grep -qF "$VESPALIA" && target=$p
    done
    if [[ -n $target ]]; then
        # Under valgrind the rest may be long in coming.
        wait_idle "$target" 60
        kill "$target" 2>/dev/null || true
    fi
    wait "$tool" 2>/dev/null || true
    cat "$work/.err" >"$OUT/last-stderr.txt"
    rm -rf "$work"
}

run_traced strace -f -c -o "$OUT/strace-summary.txt"
run_traced strace -f -tt -T -e trace=%file,%process,%network,%memory,read,write,poll,ppoll,recvmsg,sendmsg -o "$OUT/strace-timeline.txt"

# Opened files, by kind; only those the call found (no ENOENT).
awk '/open(at)?\(/ && !/ENOENT/ {
        if (match($0, /"[^"]*"/)) print substr($0, RSTART + 1, RLENGTH - 2)
     }' "$OUT/strace-timeline.txt" | sort | uniq -c | sort -rn >"$OUT/strace-opened.txt"
{
    for kind in fonts:'/fonts/|fontconfig' plugins:'/qt6/plugins/' icons:'/icons/' \
        locale:'/locale|/X11/locale|/xkb' images:'\.png|\.gif' dbus:'dbus' libs:'\.so'; do
        name=${kind%%:*}
        pattern=${kind#*:}
        printf '%-8s %5d files\n' "$name" "$(grep -cE "$pattern" "$OUT/strace-opened.txt" || true)"
    done
    echo "failed lookups (ENOENT): $(grep -c ENOENT "$OUT/strace-timeline.txt" || true)"
    echo "connect() calls:"
    grep -E 'connect\(' "$OUT/strace-timeline.txt" | sed 's/^[0-9]* *//' | cut -c1-160 || true
} >"$OUT/strace-files.txt"

if command -v valgrind >/dev/null; then
    run_traced valgrind --tool=callgrind --callgrind-out-file="$OUT/callgrind.out" \
        --dump-instr=no --collect-systime=nsec
    callgrind_annotate --inclusive=yes "$OUT/callgrind.out" 2>/dev/null | head -n 120 >"$OUT/callgrind-inclusive.txt" || true
    callgrind_annotate "$OUT/callgrind.out" 2>/dev/null | head -n 80 >"$OUT/callgrind-self.txt" || true
fi

if command -v perf >/dev/null && perf record -q -o /dev/null -- true 2>/dev/null; then
    run_traced perf record -q -g -F 20000 -o "$OUT/perf.data" --
    perf report -i "$OUT/perf.data" --no-children --stdio 2>/dev/null | head -n 150 >"$OUT/perf.txt" || true
else
    echo "perf cannot sample here: $(perf record -q -o /dev/null -- true 2>&1 | head -n 3)" >"$OUT/perf.txt"
fi
