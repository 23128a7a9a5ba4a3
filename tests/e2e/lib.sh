# Helpers shared by the end-to-end tests. Every wait is for a condition, with a deadline.
# shellcheck shell=bash

# wait_until SECONDS CMD...: run CMD until it succeeds; fail after SECONDS.
wait_until()
{
    local limit=$1
    shift
    local deadline=$(($(date +%s%N) + limit * 1000000000))
    until "$@" >/dev/null 2>&1; do
        if (($(date +%s%N) > deadline)); then
            echo "timed out after ${limit}s waiting for: $*" >&2
            return 1
        fi
        sleep 0.05
    done
}

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# check DESCRIPTION CMD...: run CMD, fail the test with DESCRIPTION if it fails.
check()
{
    local what=$1
    shift
    "$@" || fail "$what"
    echo "ok - $what"
}

# expect_eq DESCRIPTION ACTUAL EXPECTED
expect_eq()
{
    [[ $2 == "$3" ]] || fail "$1: got '$2', expected '$3'"
    echo "ok - $1"
}

# make_workdir: a fresh working directory with the bundled character; prints its path.
make_workdir()
{
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/vespalia-e2e.XXXXXX")
    cp -r "$CHARACTER_DIR/surface" "$dir/"
    cp "$CHARACTER_DIR/list.gif" "$dir/"
    echo "$dir"
}

# start_companion DIR [ARGS...]: start the binary in DIR; sets COMPANION_PID.
# Its stderr goes to DIR/stderr.log, its stdout to DIR/stdout.log.
start_companion()
{
    local dir=$1
    shift
    (cd "$dir" && exec "$VESPALIA" "$@" >"$dir/stdout.log" 2>"$dir/stderr.log") &
    COMPANION_PID=$!
}

# wait_exit PID SECONDS: wait until PID ends; prints its exit status.
wait_exit()
{
    local pid=$1 limit=$2
    wait_until "$limit" bash -c "! kill -0 $pid" || return 1
    local rc=0
    wait "$pid" || rc=$?
    echo "$rc"
}

# windows_of PID: the visible windows of a process, one id a line.
windows_of()
{
    xdotool search --onlyvisible --pid "$1" 2>/dev/null || true
}

# window_named PID TITLE: the visible window of PID with exactly this title.
window_named()
{
    local w
    for w in $(windows_of "$1"); do
        [[ $(xdotool getwindowname "$w" 2>/dev/null) == "$2" ]] && echo "$w" && return 0
    done
    return 1
}

# geometry WIN: "x y width height" of the window's client area in root coordinates.
geometry()
{
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^  Width:/ {w=$NF} /^  Height:/ {h=$NF}
        END {print x, y, w, h}'
}

# frame_extents WIN: "left right top bottom" as the window manager reports them.
frame_extents()
{
    xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ','
}

# shape_rects WIN: the window's bounding shape rectangles, "x y w h" a line.
shape_rects()
{
    "$XPROBE" shape "$1"
}

# screenshot WIN FILE
screenshot()
{
    import -silent -window "$1" "$2"
}

# paste_text WIN TEXT: put TEXT into the focused field of WIN through the clipboard;
# xdotool type remaps keys on the fly for non-Latin text, which a busy client can misread.
paste_text()
{
    printf '%s' "$2" | xclip -selection clipboard -i
    wait_until 5 bash -c "[[ \$(xclip -selection clipboard -o) == '$2' ]]"
    xdotool key --window "$1" --clearmodifiers ctrl+v
}

# watch_writes FILE LOG: log every completed write of FILE (in place or by rename) to LOG;
# sets WATCH_PID. count_writes LOG prints how many there were.
watch_writes()
{
    local file=$1 log=$2
    : >"$log"
    inotifywait -m -q -e close_write -e moved_to --format '%e %f' "$(dirname "$file")" >"$log.raw" 2>/dev/null &
    WATCH_PID=$!
    # inotifywait prints nothing when its watches are set; wait for it to hold one.
    wait_until 5 bash -c "ls -l /proc/$WATCH_PID/fd 2>/dev/null | grep -q anon_inode:inotify"
    WATCH_LOG=$log
    WATCH_FILE=$(basename "$file")
}
count_writes()
{
    awk -v f="$WATCH_FILE" '$2 == f' "$WATCH_LOG.raw" | wc -l
}
