# Helpers shared by the end-to-end tests. Every wait is for a condition, with a deadline.
# Sourcing this file only defines: it runs nothing against the display.
# shellcheck shell=bash

# Deadlines in seconds, far above what the step takes in the sanitizer build on a loaded machine.
START_DEADLINE=30  # from the start to her window mapped or her icon embedded
END_DEADLINE=30    # from a request to end the run to the process gone
ANSWER_DEADLINE=20 # from an input event to the window it opens or focuses

# The test's own deadline, a tenth of its time short of the one at which ctest ends it
# (E2E_TIMEOUT seconds, counted from the X session's start): a wait still running then fails
# and says what it waited for, where ctest would only say that the test ran out of time.
if [[ -n ${E2E_TIMEOUT:-} && -z ${E2E_DEADLINE:-} ]]; then
    E2E_DEADLINE=$(($(date +%s) + E2E_TIMEOUT * 9 / 10))
    export E2E_DEADLINE
fi

# wait_until SECONDS CMD...: run CMD until it succeeds; fail after SECONDS, or at the test's
# own deadline if that comes first.
wait_until()
{
    local limit=$1 why
    shift
    local deadline=$(($(date +%s%N) + limit * 1000000000))
    why="after ${limit}s"
    if [[ -n ${E2E_DEADLINE:-} ]] && ((E2E_DEADLINE * 1000000000 < deadline)); then
        deadline=$((E2E_DEADLINE * 1000000000))
        why="at the test's own deadline"
    fi
    until "$@" >/dev/null 2>&1; do
        if (($(date +%s%N) > deadline)); then
            echo "timed out $why waiting for: $*" >&2
            return 1
        fi
        sleep 0.05
    done
}

# fail MESSAGE: end the test. STEP, when set, names the round of a loop in every verdict.
fail()
{
    echo "FAIL: ${STEP:+$STEP: }$*" >&2
    exit 1
}

# check DESCRIPTION CMD...: run CMD, fail the test with DESCRIPTION if it fails.
check()
{
    local what=$1
    shift
    "$@" || fail "$what"
    echo "ok - ${STEP:+$STEP: }$what"
}

# expect_eq DESCRIPTION ACTUAL EXPECTED
expect_eq()
{
    [[ $2 == "$3" ]] || fail "$1: got '$2', expected '$3'"
    echo "ok - ${STEP:+$STEP: }$1"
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
    HELPER_PIDS+=("$COMPANION_PID")
}

# start_her DIR [ARGS...]: start the binary in DIR and wait for her window; sets COMPANION_PID
# and CHARACTER_WIN.
start_her()
{
    start_companion "$@"
    wait_for_her
}
# wait_for_her: wait for the character window of COMPANION_PID, however it was started; sets
# CHARACTER_WIN.
wait_for_her()
{
    wait_until "$START_DEADLINE" character_window "$COMPANION_PID" || fail "the character window is mapped"
    CHARACTER_WIN=$(character_window "$COMPANION_PID")
}

# quit_her DIR [click|keys]: end the run by the icon's menu item; it ends with status 0 and a
# clean stderr.
quit_her()
{
    end_run "$COMPANION_PID" "${2:-click}"
    wait_end "$COMPANION_PID" "$END_DEADLINE" || fail "the menu item ends the run"
    expect_eq "the run ends with status 0" "$EXIT_STATUS" 0
    check "no sanitizer report" clean_stderr "$1"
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

# clipboard_is TEXT: the clipboard holds exactly TEXT.
clipboard_is()
{
    [[ $(xclip -selection clipboard -o 2>/dev/null) == "$1" ]]
}

# paste_text WIN TEXT: put TEXT into the focused field of WIN through the clipboard;
# xdotool type remaps keys on the fly for non-Latin text, which a busy client can misread.
paste_text()
{
    # xclip stays behind to serve the clipboard until another client takes it: it must hold
    # none of the caller's output, which a command substitution would wait on for good.
    printf '%s' "$2" | xclip -selection clipboard -i >/dev/null 2>&1
    wait_until 5 clipboard_is "$2" || return 1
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
    HELPER_PIDS+=("$WATCH_PID")
    wait_until 5 watches "$WATCH_PID" || return 1
    WATCH_LOG=$log
    WATCH_FILE=$(basename "$file")
}
# watches PID: inotifywait PID holds its watches (it prints nothing when they are set).
watches()
{
    ls -l "/proc/$1/fd" 2>/dev/null | grep -q anon_inode:inotify
}
count_writes()
{
    awk -v f="$WATCH_FILE" '$2 == f' "$WATCH_LOG.raw" | wc -l
}

# ---- Companion helpers: test pictures, outlines, windows, the tray menu, the settings file.

TALK_TITLE="talk to my little sister"

# draw_faces DIR: pictures drawn for the tests, whose outlines differ from face to face so
# that a face change shows in the window's size and shape. 0000 has a hole (two runs in a
# column), a run down to the bottom edge, a full column and one pixel that differs from the
# background by the least amount; 0007's background is another colour, and the others'
# background is its figure, so the key colour must come from each picture.
# A point inside 0000's figure: (100, 60) or (60, 150).
draw_faces()
{
    local dir=$1
    mkdir -p "$dir/surface"
    convert -size 200x280 'xc:rgb(0,255,0)' +antialias \
        -fill 'rgb(200,60,60)' -draw 'circle 100,120 100,40' \
        -fill 'rgb(0,255,0)' -draw 'rectangle 80,100 120,130' \
        -fill 'rgb(40,40,160)' -draw 'rectangle 90,200 110,279' -draw 'line 199,0 199,279' \
        -fill 'rgb(0,255,1)' -draw 'point 10,270' \
        "PNG24:$dir/surface/surface0000.png"
    convert -size 160x240 'xc:rgb(0,255,0)' +antialias \
        -fill 'rgb(250,180,40)' -draw 'polygon 80,10 150,230 10,230' \
        "PNG24:$dir/surface/surface0005.png"
    convert -size 240x200 'xc:rgb(255,255,0)' +antialias \
        -fill 'rgb(0,255,0)' -draw 'ellipse 120,100 110,60 0,360' \
        -fill 'rgb(255,255,0)' -draw 'circle 120,100 120,80' \
        "PNG24:$dir/surface/surface0007.png"
    convert -size 32x32 xc:orange -fill navy -draw 'circle 16,16 16,4' "$dir/list.gif"
}

# make_fixture_workdir: a fresh working directory with the drawn pictures; prints its path.
make_fixture_workdir()
{
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/vespalia-e2e.XXXXXX")
    draw_faces "$dir"
    echo "$dir"
}

# picture_size PNG: "width height".
picture_size()
{
    identify -format '%w %h' "$1"
}

# with_ppm PNG CMD...: run CMD with the picture as a binary PPM file added as its last
# argument (ImageMagick decodes it, not the toolkit under test).
with_ppm()
{
    local png=$1 ppm result=0
    shift
    ppm=$(mktemp "${TMPDIR:-/tmp}/vespalia-picture.XXXXXX.ppm")
    convert "$png" -depth 8 "ppm:$ppm" && "$@" "$ppm" || result=1
    rm -f "$ppm"
    return "$result"
}

# same_outline WIN PNG: the window's shape covers exactly the picture's outline: the pixels
# whose colour differs from the top-left pixel's. Alpha is no part of a pixel's value.
same_outline()
{
    with_ppm "$2" "$XPROBE" outlined "$1"
}

# painted_as WIN PNG: within the picture's outline the window shows the picture's pixels,
# read from the window itself.
painted_as()
{
    with_ppm "$2" "$XPROBE" painted "$1"
}

# shows_face WIN PNG: the window has the picture's size and outline and shows the picture.
shows_face()
{
    [[ $(size "$1") == "$(picture_size "$2")" ]] && same_outline "$1" "$2" && painted_as "$1" "$2"
}

# start_trayer LOG: start a notification area; sets TRAYER_PID. Its selection is taken once
# "$XPROBE" tray-owner succeeds.
start_trayer()
{
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
        --SetPartialStrut false --transparent false >"$1" 2>&1 &
    TRAYER_PID=$!
}
no_tray_owner()
{
    ! "$XPROBE" tray-owner
}

# trayer_windows: the windows of the trayer TRAYER_PID, looked up at the first use for that
# trayer and kept in TRAYER_WINDOWS. trayer's windows are made before it takes the selection,
# which its starter waits for.
TRAYER_WINDOWS=
TRAYER_WINDOWS_OF=
trayer_windows()
{
    if [[ $TRAYER_WINDOWS_OF != "${TRAYER_PID:-}" ]]; then
        TRAYER_WINDOWS=
        [[ -n ${TRAYER_PID:-} ]] && TRAYER_WINDOWS=$(xdotool search --pid "$TRAYER_PID" 2>/dev/null || true)
        TRAYER_WINDOWS_OF=${TRAYER_PID:-}
    fi
}

# in_tray WIN: the window sits in the notification area: it descends from a window of trayer
# (trayer's selection owner is a hidden window of its own; the icons sit in its panel).
in_tray()
{
    local t
    trayer_windows
    for t in $TRAYER_WINDOWS; do
        [[ $t != "$1" ]] && "$XPROBE" ancestor "$1" "$t" && return 0
    done
    return 1
}

# tray_icon PID: the window of PID in the notification area.
tray_icon()
{
    local w
    for w in $(windows_of "$1"); do
        in_tray "$w" && echo "$w" && return 0
    done
    return 1
}

# top_windows PID: the visible windows of PID outside the notification area.
top_windows()
{
    local w
    for w in $(windows_of "$1"); do
        in_tray "$w" || echo "$w"
    done
}

# override_redirect WIN: the window is not managed by the window manager (a pop-up).
override_redirect()
{
    xwininfo -id "$1" | grep -q 'Override Redirect State: yes'
}

# character_window PID: the one visible window of PID that is neither the talk window nor a
# pop-up nor the icon.
character_window()
{
    local w found=()
    for w in $(windows_of "$1"); do
        override_redirect "$w" && continue
        [[ $(xdotool getwindowname "$w" 2>/dev/null) == "$TALK_TITLE" ]] && continue
        in_tray "$w" && continue
        found+=("$w")
    done
    ((${#found[@]} == 1)) && echo "${found[0]}"
}

# popup_windows PID: the visible pop-ups of PID (menus), one id a line.
popup_windows()
{
    local w
    for w in $(windows_of "$1"); do
        override_redirect "$w" && ! in_tray "$w" && echo "$w"
    done
    return 0
}
has_popup()
{
    [[ -n $(popup_windows "$1") ]]
}

# talk_window PID: the mapped talk window of PID.
talk_window()
{
    window_named "$1" "$TALK_TITLE"
}
talk_hidden()
{
    ! talk_window "$1"
}

# position WIN / size WIN: "x y" of the client area in root coordinates, "width height".
position()
{
    local g
    read -ra g <<<"$(geometry "$1")"
    echo "${g[0]} ${g[1]}"
}
size()
{
    local g
    read -ra g <<<"$(geometry "$1")"
    echo "${g[2]} ${g[3]}"
}
position_is()
{
    [[ $(position "$1") == "$2 $3" ]]
}

# frame_corner WIN: "x y" of the top-left corner of the window's frame.
frame_corner()
{
    local g e
    read -ra g <<<"$(geometry "$1")"
    read -ra e <<<"$(frame_extents "$1")"
    echo "$((g[0] - ${e[0]:-0})) $((g[1] - ${e[2]:-0}))"
}

# corner_is WIN X Y: the window's frame corner, its saved place, is at (X, Y).
corner_is()
{
    [[ $(frame_corner "$1") == "$2 $3" ]]
}

# has_state WIN ATOM: the window's _NET_WM_STATE holds ATOM; lacks_state: it does not.
has_state()
{
    xprop -id "$1" _NET_WM_STATE | grep -qw "$2"
}
lacks_state()
{
    ! has_state "$@"
}

# pointer_to WIN X Y: put the pointer at (X, Y) of the window's client area.
pointer_to()
{
    local g
    read -ra g <<<"$(geometry "$1")"
    xdotool mousemove "$((g[0] + $2))" "$((g[1] + $3))"
}

# is_active WIN: WIN has the input focus of the window manager.
is_active()
{
    [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]
}

# open_talk PID WIN: double-click the character window WIN inside face 0000's figure and wait
# for the talk window to be mapped and active; sets TALK_WIN.
open_talk()
{
    pointer_to "$2" 100 60
    xdotool click --repeat 2 --delay 10 1
    wait_until "$ANSWER_DEADLINE" talk_window "$1" || fail "a double click opens the talk window"
    TALK_WIN=$(talk_window "$1")
    wait_until "$ANSWER_DEADLINE" is_active "$TALK_WIN" || fail "the talk window becomes active"
}

# send_line WIN TEXT: paste TEXT into the input line, replacing its selection, then Ctrl+Enter
# with a Ctrl press of its own (the paste's Ctrl went with the release of its V).
send_line()
{
    paste_text "$1" "$2"
    xdotool keydown Control_L key Return keyup Control_L
}

# open_tray_menu PID: right-click the icon and wait for the menu; sets MENU_WIN.
open_tray_menu()
{
    local icon
    icon=$(tray_icon "$1") || fail "the icon is in the notification area"
    pointer_to "$icon" 4 4
    xdotool click 3
    wait_until "$ANSWER_DEADLINE" has_popup "$1" || fail "a right-click on the icon opens a menu"
    MENU_WIN=$(popup_windows "$1" | head -n1)
}

# quit_by_tray PID [keys]: choose the menu's one item, by a click or with Down and Return.
quit_by_tray()
{
    open_tray_menu "$1"
    if [[ ${2:-click} == keys ]]; then
        xdotool key Down Return
    else
        local g
        read -ra g <<<"$(geometry "$MENU_WIN")"
        pointer_to "$MENU_WIN" "$((g[2] / 2))" "$((g[3] / 2))"
        xdotool click 1
    fi
}

# end_run PID [keys]: end the run as a user would: the icon's menu item, or under fvwm's
# stock configuration, where a click on the icon in trayer opens no menu, a close request on
# the character.
end_run()
{
    if [[ ${E2E_WM:-openbox} == fvwm ]]; then
        wmctrl -i -c "$(character_window "$1")"
    else
        quit_by_tray "$@"
    fi
}

# log_colours WIN: the coloured lines of the window's own pixels from top to bottom, as "blue"
# and "red" words.
log_colours()
{
    "$XPROBE" colours "$1"
}

# log_shows WIN COLOURS...: the talk window's log shows lines of these colours, top to bottom.
log_shows()
{
    local win=$1
    shift
    [[ $(log_colours "$win") == "$*" ]]
}

# config_value FILE KEY: the value of KEY in the settings file.
config_value()
{
    tr -d '\r' <"$1" | sed -n "s/^$2=//p"
}

# config_positions FILE: "desktopShell.x desktopShell.y talkShell.x talkShell.y".
config_positions()
{
    local k out=()
    for k in desktopShell.x desktopShell.y talkShell.x talkShell.y; do
        out+=("$(config_value "$1" "$k")")
    done
    echo "${out[*]}"
}

# config_complete FILE: the settings file is whole: the comment line, the date line and the
# four position keys with decimal values, every line ended.
config_complete()
{
    [[ -s $1 && $(tail -c1 "$1" | od -An -tx1 | tr -d ' ') == 0a ]] || return 1
    tr -d '\r' <"$1" | awk '
        NR == 1 { ok = $0 == "#Configration Infomation"; next }
        NR == 2 { ok = ok && /^#./; next }
        /^(desktopShell|talkShell)\.[xy]=-?[0-9]+$/ { keys[substr($0, 1, index($0, "=") - 1)]++; next }
        { ok = 0 }
        END {
            exit !(ok && NR == 6 && keys["desktopShell.x"] == 1 && keys["desktopShell.y"] == 1 &&
                   keys["talkShell.x"] == 1 && keys["talkShell.y"] == 1)
        }'
}

# write_config FILE DX DY TX TY: a settings file holding the four positions.
write_config()
{
    printf '#Configration Infomation\r\n#written by the test\r\n' >"$1"
    printf 'desktopShell.x=%s\r\ndesktopShell.y=%s\r\ntalkShell.x=%s\r\ntalkShell.y=%s\r\n' \
        "$2" "$3" "$4" "$5" >>"$1"
}

# writes_reach N: the watched file has been written at least N times.
writes_reach()
{
    (($(count_writes) >= $1))
}

# talk_saved WIN FILE: the settings file holds the talk window's frame corner.
talk_saved()
{
    [[ $(config_positions "$2" | cut -d' ' -f3-4) == "$(frame_corner "$1")" ]]
}

# writes_sync DIR: returns once the writes watcher of DIR has logged all that happened there
# before (inotify keeps the order of events).
writes_sync()
{
    watch_sync "$1" "$WATCH_LOG.raw"
}

# watch_sync DIR LOG: returns once an inotify watcher of DIR that logs names to LOG has logged
# all that happened there before: a marker file made, opened and closed in DIR shows in LOG.
watch_sync()
{
    local mark=.sync-$RANDOM$RANDOM
    : >"$1/$mark"
    wait_until 10 grep -q "$mark\$" "$2" || { rm -f "$1/$mark"; return 1; }
    rm -f "$1/$mark"
}

# watch_maps LOG: log every window mapped on the root window (frames of managed windows and
# pop-ups) to LOG; sets MAPS_PID. x_sync LOG returns once the watcher has seen everything
# that reached the server before; maps_seen LOG prints how many windows were mapped.
watch_maps()
{
    # Made here, not by the redirection of the background job, which may come later than
    # x_sync's first count: with no file to count, that count could never grow.
    : >"$1"
    stdbuf -oL xev -root -event substructure -event property >>"$1" 2>/dev/null &
    MAPS_PID=$!
    HELPER_PIDS+=("$MAPS_PID")
    x_sync "$1"
}
x_sync()
{
    local before
    before=$(sync_marks "$1")
    wait_until 10 sync_seen "$1" "$before"
}
sync_marks()
{
    grep -c '(_VESPALIA_E2E_SYNC)' "$1" 2>/dev/null || true
}
# sync_seen LOG BEFORE: mark the root window and see whether a mark beyond BEFORE was logged.
sync_seen()
{
    xprop -root -f _VESPALIA_E2E_SYNC 32c -set _VESPALIA_E2E_SYNC 1 &&
        (($(sync_marks "$1") > $2))
}
maps_seen()
{
    grep -c '^MapNotify' "$1" || true
}

# wait_end PID SECONDS: wait until PID ends and set EXIT_STATUS. Call it in the shell that
# started PID, not in a command substitution: a subshell cannot wait for it.
wait_end()
{
    wait_until "$2" ended "$1" || return 1
    EXIT_STATUS=0
    wait "$1" || EXIT_STATUS=$?
    forget_helper "$1"
}

ended()
{
    ! kill -0 "$1" 2>/dev/null
}

# stop_helper PID: end a process the test started, within a deadline, and forget it.
HELPER_PIDS=()
stop_helper()
{
    kill "$1" 2>/dev/null || true
    wait_until 10 ended "$1" || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    forget_helper "$1"
}
# forget_helper PID: PID has been waited for; once reaped, its number may belong to another
# process, which stop_helpers must not signal.
forget_helper()
{
    local p kept=()
    for p in "${HELPER_PIDS[@]}"; do
        [[ $p == "$1" ]] || kept+=("$p")
    done
    HELPER_PIDS=("${kept[@]}")
}

# stop_helpers: end what a test started and left running (for an EXIT trap, on every path):
# every companion and watcher; the X session's teardown does not know them.
stop_helpers()
{
    # Only the test's own shell: a command substitution that fails runs the trap too.
    [[ $BASHPID == "$$" ]] || return 0
    local p
    for p in "${HELPER_PIDS[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    for p in "${HELPER_PIDS[@]}"; do
        stop_helper "$p"
    done
}

# clean_stderr DIR: the run's stderr holds no sanitizer report (a sanitizer also exits with 1).
clean_stderr()
{
    ! grep -qE 'Sanitizer|runtime error:' "$1/stderr.log"
}

# ---- end of the companion helpers
