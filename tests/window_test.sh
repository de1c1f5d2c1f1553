#!/usr/bin/env bash
# The window screen under a virtual X server of our own: each program's window must show
# exactly the picture its image screen writes, at the scale that fits the display, and end
# with status 0 on a key or on a request to close the window.
#
# Then the ways a window is lost: the X server killed, the program's connection killed by
# another client, its window destroyed by another client, while drawing and while waiting
# for a key. Each must end the program within 2 s with a failing status and one line that
# names the display.
#
# Usage: window_test.sh PROGRAM... PROBE
# (each PROGRAM a path, then any arguments, as one word; PROBE the test probe's path, which
# draws for a while when told "slow" and waits for a key when told "key")
# Exits 0 when every case passes, 1 when one fails, 77 when a tool it needs is missing.
set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 PROGRAM... PROBE" >&2
    exit 2
fi
probe=${*: -1}
set -- "${@:1:$#-1}"
for tool in Xvfb xdotool xprop import compare convert identify cc; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pids=()
program_pid=""
cleanup() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; fi
    for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# What a window manager sends when the user clicks a window's close button. (xdotool's
# windowclose destroys the window under the client instead, which no user can do.)
if ! cc -x c -o "$work/close_window" - -lX11 2>"$work/cc.log" <<'C'; then
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(NULL);
    if (argc != 2 || !display) return 1;
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)strtoul(argv[1], NULL, 0);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
C
    echo "SKIP: cannot build the close helper (Xlib headers missing?)"
    cat "$work/cc.log"
    exit 77
fi

# start_xvfb SIZE: a virtual X server with one screen of that size, on a free display;
# sets started to the display's number and started_pid to the server's process.
start_xvfb() {
    local file
    file=$(mktemp "$work/display-XXXXXX")  # empty until this server writes its number
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1x24" 3>"$file" >"$work/xvfb.log" 2>&1 &
    xvfb_pids+=($!)
    started_pid=$!
    for _ in $(seq 100); do
        [ -s "$file" ] && break
        kill -0 "$!" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$file" ]; then
        echo "FAIL: Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
    started=$(head -n1 "$file")
    # A client that stays connected, as on a desktop: an X server whose last client leaves
    # resets itself, and a program starting during the reset finds no display.
    xprop -display ":$started" -root -spy >/dev/null 2>&1 &
    xvfb_pids+=($!)
}

# press KEY: types it as a user would (XTEST), with the pointer over the program's window,
# which has the keyboard focus when no window manager runs.
press() {
    xdotool mousemove --window "$window" 10 10 2>/dev/null
    xdotool key "$1" 2>/dev/null
}

# On 1024 x 768 only scale 1 fits, on 1600 x 1200 scale 2 does.
start_xvfb 1024x768 || exit 1
small=$started
start_xvfb 1600x1200 || exit 1
large=$started

passed=0
failed=0
pass() { echo "ok - $1"; passed=$((passed + 1)); }
fail() { echo "FAIL - $1"; failed=$((failed + 1)); }

# start PROGRAM DISPLAY: runs it in a window on that display; sets program_pid and window.
start() {
    local words name title
    read -r -a words <<<"$1"
    name=$(basename "${words[0]}")
    export DISPLAY=":$2"
    GFX_SCREEN=window "${words[@]}" </dev/null >"$work/out.log" 2>&1 &
    program_pid=$!
    window=""
    for _ in $(seq 200); do
        # By its process: a window of the same name that an ended program left may not be
        # gone from the server yet, and would be the one pressed, resized or closed.
        window=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | head -n1)
        if [ -n "$window" ]; then
            title=$(xdotool getwindowname "$window" 2>/dev/null)
            [ "$title" = "$name" ] && return 0
            fail "$name on display :$2: its window is named \"$title\""
            stop
            return 1
        fi
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "$name on display :$2: no window appeared"
    sed 's/^/    /' "$work/out.log"
    stop
    return 1
}

# stop: ends the program if it still runs.
stop() {
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
    program_pid=""
}

# shows EXPECTED LABEL: polls the window's picture until it equals EXPECTED pixel for pixel.
shows() {
    local expected=$1 label=$2 size want shot="$work/shot.png" differ="?"
    want=$(identify -format '%wx%h' "$expected")
    for _ in $(seq 100); do
        if timeout 5 import -window "$window" "png:$shot" 2>/dev/null; then
            size=$(identify -format '%wx%h' "$shot")
            if [ "$size" != "$want" ]; then
                differ="window is $size, picture is $want"
            else
                differ=$(compare -metric AE "$shot" "$expected" null: 2>&1)
                if [ "$differ" = 0 ]; then
                    pass "$label"
                    return 0
                fi
                differ="$differ pixels differ"
            fi
        fi
        sleep 0.2
    done
    local kept
    kept="${TMPDIR:-/tmp}/window_test-$(date +%s)-$$.png"
    cp "$shot" "$kept" 2>/dev/null
    fail "$label: after 20 s $differ (last screenshot: $kept)"
    return 1
}

# shows_lit EXPECTED LABEL: polls the window's picture until it is lit (not black) exactly
# where EXPECTED is, pixel for pixel: the colours a smaller picture takes are the unit
# tests' to check, and that no line is lost, this test's.
shows_lit() {
    local expected=$1 label=$2 size want shot="$work/shot.png" differ="?"
    want=$(identify -format '%wx%h' "$expected")
    for _ in $(seq 100); do
        if timeout 5 import -window "$window" "png:$shot" 2>/dev/null; then
            size=$(identify -format '%wx%h' "$shot")
            if [ "$size" != "$want" ]; then
                differ="window is $size, picture is $want"
            else
                convert "$shot" -fill white +opaque black "$work/lit.png"
                differ=$(compare -metric AE "$work/lit.png" "$expected" null: 2>&1)
                if [ "$differ" = 0 ]; then
                    pass "$label"
                    return 0
                fi
                differ="$differ pixels differ in being lit"
            fi
        fi
        sleep 0.2
    done
    local kept
    kept="${TMPDIR:-/tmp}/window_test-$(date +%s)-$$.png"
    cp "$shot" "$kept" 2>/dev/null
    fail "$label: after 20 s $differ (last screenshot: $kept)"
    return 1
}

# ends_with_zero LABEL: the program ends within 5 s with status 0.
ends_with_zero() {
    local status
    for _ in $(seq 50); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        fail "$1: still running after 5 s"
        stop
        return 1
    fi
    wait "$program_pid"
    status=$?
    program_pid=""
    if [ "$status" -ne 0 ]; then
        fail "$1: exit status $status"
        sed 's/^/    /' "$work/out.log"
        return 1
    fi
    pass "$1"
}

for program in "$@"; do
    read -r -a words <<<"$program"
    name=$(basename "${words[0]}")
    reference="$work/$name.png"
    if ! GFX_SCREEN="png:$reference" "${words[@]}" </dev/null >"$work/out.log" 2>&1; then
        fail "$name: no reference picture"
        sed 's/^/    /' "$work/out.log"
        continue
    fi
    convert "$reference" -sample 200% "$work/$name-x2.png"
    convert "$reference" -background black -gravity center -extent 1000x700 \
        "$work/$name-margins.png"
    # Half the size: a pixel lit wherever one of the four it covers is.
    half_width=$(( $(identify -format '%w' "$reference") / 2 ))
    half_height=$(( $(identify -format '%h' "$reference") / 2 ))
    convert "$reference" -fill white +opaque black -filter box -resize 50% -threshold 0 \
        "$work/$name-half-lit.png"

    # 1024 x 768: scale 1; a modifier alone is no key; space is (q for surface).
    if start "$program" "$small"; then
        if shows "$reference" "$name: 1024x768 display shows the picture at scale 1"; then
            press shift
            sleep 0.5
            if kill -0 "$program_pid" 2>/dev/null; then
                pass "$name: shift alone does not end the program"
            else
                fail "$name: shift alone ended the program"
            fi
        fi
        # surface stays open for keys that turn the view: q ends it, space does nothing.
        end_key=space
        if [ "$name" = surface ]; then
            end_key=q
            press space
            sleep 0.5
            if kill -0 "$program_pid" 2>/dev/null; then
                pass "$name: space does not end it"
            else
                fail "$name: space ended it"
            fi
        fi
        if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
            press "$end_key"
            ends_with_zero "$name: $end_key ends the program with status 0"
        fi
        stop
    fi

    # 1600 x 1200: scale 2; made smaller it shows scale 1 in black margins; closing ends it.
    if start "$program" "$large"; then
        if shows "$work/$name-x2.png" "$name: 1600x1200 display shows the picture at scale 2"; then
            xdotool windowsize "$window" 1000 700
            shows "$work/$name-margins.png" "$name: resized to 1000x700, scale 1 in black margins"
            xdotool windowsize "$window" "$half_width" "$half_height"
            shows_lit "$work/$name-half-lit.png" \
                "$name: resized to half, the picture whole at half size, every line kept"
            xdotool windowsize "$window" "$(identify -format '%w' "$reference")" \
                "$(identify -format '%h' "$reference")"
            shows "$reference" "$name: back to the picture's size, scale 1"
        fi
        "$work/close_window" "$window"
        ends_with_zero "$name: closing the window ends the program with status 0"
        stop
    fi
done

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# ends_failing LABEL DISPLAY SINCE_MS: the program ends within 2 s of SINCE_MS (the loss)
# with a failing status, having written one line that names the display.
ends_failing() {
    local label=$1 display=$2 since=$3 status took lines
    while kill -0 "$program_pid" 2>/dev/null && [ $(($(now_ms) - since)) -lt 2000 ]; do
        sleep 0.05
    done
    took=$(($(now_ms) - since))
    if kill -0 "$program_pid" 2>/dev/null; then
        fail "$label: still running after 2 s"
        kill -KILL "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
        program_pid=""
        return 1
    fi
    wait "$program_pid"
    status=$?
    program_pid=""
    lines=$(wc -l <"$work/out.log")
    if [ "$status" -eq 0 ] || [ "$lines" -ne 1 ] || ! grep -q "display :$display\b" "$work/out.log"; then
        fail "$label: status $status after $took ms, and $lines lines:"
        sed 's/^/    /' "$work/out.log"
        return 1
    fi
    pass "$label: ended in $took ms with status $status: $(cat "$work/out.log")"
}

# The table of losses: what is lost, and when: the probe drawing, waiting for a key, or
# just opened (a way the probe is told, and the seconds from its window's showing).
for loss in "server killed" "connection killed" "window destroyed"; do
    for moment in "while it draws:slow:0.5" "while it waits for a key:key:0.5" \
                  "as its window shows:key:0"; do
        IFS=: read -r when way delay <<<"$moment"
        display=$small
        if [ "$loss" = "server killed" ]; then
            start_xvfb 1024x768 || exit 1
            display=$started
        fi
        start "$probe $way" "$display" || continue
        sleep "$delay"
        case $loss in
            "server killed") kill "$started_pid" ;;
            "connection killed") xdotool windowkill "$window" ;;
            "window destroyed") xdotool windowclose "$window" ;;
        esac
        since=$(now_ms)  # the loss is done: xdotool's own start on a busy machine is not counted
        ends_failing "$loss $when" "$display" "$since"
        stop
    done
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
