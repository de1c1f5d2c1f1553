#!/usr/bin/env bash
# surface's filled default turned by hand, in a window under a virtual X server of our own
# and in a terminal under a tmux server of our own: Right three times, Up twice and +, then
# p, s, v and q. The line p prints, run with -o, must draw the window's picture pixel for
# pixel, and name the start turned by 15 degrees and raised by 10; s must save that picture
# and v an SVG document with the fill as an image; the terminal must print the same line,
# save the same picture, and be left as it was.
#
# Usage: live_test.sh SURFACE_PATH
# Exits 0 when every case passes, 1 when one fails, 77 when a tool it needs is missing.
set -u

if [ $# -ne 1 ]; then
    echo "usage: $0 SURFACE_PATH" >&2
    exit 2
fi
surface=$1
for tool in Xvfb xdotool xprop import compare convert identify tmux awk; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

expression='3*sin(x)*sin(y)/(sin(x)*sin(y) + 2)'
keys=(Right Right Right Up Up plus)
work=$(mktemp -d)
pids=()
program_pid=""
tmux_socket="$work/tmux.socket"
cleanup() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; fi
    if [ -S "$tmux_socket" ]; then
        local server
        server=$(tmux -S "$tmux_socket" display-message -p '#{pid}' 2>/dev/null)
        [ -n "$server" ] && kill "$server" 2>/dev/null
    fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

passed=0
failed=0
pass() { echo "ok - $1"; passed=$((passed + 1)); }
fail() { echo "FAIL - $1"; failed=$((failed + 1)); }

# turned_and_raised LINE [TURN RAISE]: the --view of LINE is (3, 1, 0.5) turned by TURN
# degrees about z (15) and raised by RAISE (10), to a ten-thousandth of a degree.
turned_and_raised() {
    local view
    view=$(printf '%s\n' "$1" | sed -n 's/.*--view=\([^ ]*\).*/\1/p')
    awk -v view="$view" -v want_turn="${2:-15}" -v want_raise="${3:-10}" 'BEGIN {
        split(view, v, ","); deg = 45 / atan2(1, 1)
        turn = (atan2(v[2], v[1]) - atan2(1, 3)) * deg
        raise = (atan2(v[3], sqrt(v[1] ^ 2 + v[2] ^ 2)) - atan2(0.5, sqrt(10))) * deg
        d1 = turn - want_turn; d2 = raise - want_raise
        exit !(view != "" && d1 * d1 < 1e-8 && d2 * d2 < 1e-8)
    }'
}

# --- The window ---------------------------------------------------------------------------
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1200x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
xprop -root -spy >/dev/null 2>&1 &  # a client that stays, so that the server never resets
pids+=($!)

(cd "$work" && exec env GFX_SCREEN=window "$surface" "$expression" </dev/null \
    >"$work/window.out" 2>"$work/window.err") &
program_pid=$!
window=""
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^surface$' 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    sleep 0.1
done
window_line=""
first_window_line=""
if [ -z "$window" ]; then
    fail "window: no window appeared"
    cat "$work/window.err"
else
    xdotool mousemove --window "$window" 10 10 2>/dev/null
    sleep 0.5  # the keyboard's focus follows the pointer into the window
    for key in "${keys[@]}" p; do xdotool key "$key" 2>/dev/null; done
    for _ in $(seq 100); do [ -s "$work/window.out" ] && break; sleep 0.1; done
    window_line=$(head -n1 "$work/window.out")
    first_window_line=$window_line
    if [ -z "$window_line" ]; then
        fail "window: p printed no line"
    else
        pass "window: p prints $window_line"
        if turned_and_raised "$window_line"; then
            pass "window: the view is the start turned by 15 degrees and raised by 10"
        else
            fail "window: the view is not the start turned by 15 and raised by 10"
        fi
        # The line, run with -o, against the window at the scale 1600 x 1200 gives it (2).
        eval "set -- $window_line"
        shift
        if "$surface" "$@" -o "$work/redrawn.png" 2>"$work/redraw.err"; then
            convert "$work/redrawn.png" -sample 200% "$work/redrawn-x2.png"
            differ="?"
            for _ in $(seq 50); do
                if timeout 5 import -window "$window" "png:$work/shot.png" 2>/dev/null; then
                    differ=$(compare -metric AE "$work/shot.png" "$work/redrawn-x2.png" null: 2>&1)
                    [ "$differ" = 0 ] && break
                fi
                sleep 0.2
            done
            if [ "$differ" = 0 ]; then
                pass "window: the printed line redraws the window's picture, 0 pixels differ"
            else
                kept="${TMPDIR:-/tmp}/live_test-$(date +%s)-$$.png"
                cp "$work/shot.png" "$kept" 2>/dev/null
                fail "window: $differ pixels differ from the printed line's picture ($kept)"
            fi
        else
            fail "window: the printed line does not run: $(cat "$work/redraw.err")"
        fi
    fi
    # s saves the picture on the screen; a drag to the right by 20 picture pixels turns the
    # surface with it: the eye 10 degrees to the left.
    xdotool key s 2>/dev/null
    for _ in $(seq 50); do [ -s "$work/surface-001.png" ] && break; sleep 0.1; done
    if [ "$(compare -metric AE "$work/surface-001.png" "$work/redrawn.png" null: 2>&1)" = 0 ]; then
        pass "window: s saves the picture as surface-001.png"
    else
        fail "window: surface-001.png is not the picture on the screen"
    fi
    # v saves the same view as an SVG document, rendered as the picture on the screen.
    xdotool key v 2>/dev/null
    for _ in $(seq 50); do [ -s "$work/surface-001.svg" ] && break; sleep 0.1; done
    if xmllint --noout "$work/surface-001.svg" 2>/dev/null &&
        grep -q "<path" "$work/surface-001.svg" && grep -q "<image" "$work/surface-001.svg"; then
        pass "window: v saves the filled picture as surface-001.svg, its fill an image"
    else
        fail "window: surface-001.svg is not a filled picture's SVG document"
    fi
    xdotool mousemove --window "$window" 100 100 mousedown 1 mousemove --window "$window" 120 100 \
        mousemove --window "$window" 140 100 mouseup 1 key p 2>/dev/null
    for _ in $(seq 50); do [ "$(wc -l <"$work/window.out")" -ge 2 ] && break; sleep 0.1; done
    window_line=$(sed -n 2p "$work/window.out")
    if turned_and_raised "$window_line" 5 10; then
        pass "window: a drag of 20 pixels to the right turns the eye 10 degrees left"
    else
        fail "window: after the drag: $window_line"
    fi
    xdotool key q 2>/dev/null
    status=""
    for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$program_pid" 2>/dev/null; then
        fail "window: q did not end the program"
    else
        wait "$program_pid"
        status=$?
        program_pid=""
        if [ "$status" -eq 0 ]; then
            pass "window: q ends with status 0"
        else
            fail "window: q ended with status $status"
        fi
        last=$(tail -n1 "$work/window.out")
        if [ "$(wc -l <"$work/window.out")" -eq 3 ] && [ "$last" = "$window_line" ]; then
            pass "window: the line printed again on leaving"
        else
            fail "window: on leaving printed: $(cat "$work/window.out")"
        fi
    fi
fi

# --- The terminal -------------------------------------------------------------------------
# The program's standard output is the terminal it draws on: p keeps the line till it leaves.
script="$work/in_terminal.sh"
cat >"$script" <<SH
cd "$work"
stty -g >"$work/stty.before"
env -u DISPLAY "$surface" '$expression'
echo "status=\$?"
stty -g >"$work/stty.after"
echo "done."
exec sleep 600
SH
tmux -S "$tmux_socket" -f /dev/null new-session -d -x 200 -y 50 "bash $script"
for _ in $(seq 100); do
    tmux -S "$tmux_socket" capture-pane -p -a 2>/dev/null | grep -q . && break
    tmux -S "$tmux_socket" capture-pane -p 2>/dev/null | grep -q . && break
    sleep 0.1
done
sleep 1  # the first picture
tmux -S "$tmux_socket" send-keys "${keys[@]/plus/+}" p s v q
pane=""
for _ in $(seq 100); do
    pane=$(tmux -S "$tmux_socket" capture-pane -p -J 2>/dev/null)
    printf '%s\n' "$pane" | grep -q '^done\.$' && break
    sleep 0.1
done
if ! printf '%s\n' "$pane" | grep -q '^done\.$'; then
    fail "terminal: the program did not end; the pane shows:"
    printf '%s\n' "$pane" | sed 's/^/    /'
else
    if printf '%s\n' "$pane" | grep -q '^status=0$'; then
        pass "terminal: q ends with status 0"
    else
        fail "terminal: $(printf '%s\n' "$pane" | grep '^status=')"
    fi
    lines=$(printf '%s\n' "$pane" | grep '^surface ')
    terminal_line=$(printf '%s\n' "$lines" | head -n1)
    if [ "$(printf '%s\n' "$lines" | wc -l)" -eq 2 ] &&
        [ "$(printf '%s\n' "$lines" | tail -n1)" = "$terminal_line" ] &&
        turned_and_raised "$terminal_line"; then
        pass "terminal: p's line and the leaving line name the turned and raised view"
    else
        fail "terminal: printed lines: $lines"
    fi
    if [ -n "$first_window_line" ]; then
        if [ "$terminal_line" = "$first_window_line" ]; then
            pass "terminal: the same line as the window's"
        else
            fail "terminal: '$terminal_line' is not the window's '$first_window_line'"
        fi
    fi
    # s and v save the same view as the window's: the next number after the window's files.
    if [ -f "$work/redrawn.png" ] &&
        [ "$(compare -metric AE "$work/surface-002.png" "$work/redrawn.png" null: 2>&1)" = 0 ]; then
        pass "terminal: s saves the picture as surface-002.png"
    else
        fail "terminal: surface-002.png is not the printed line's picture"
    fi
    if xmllint --noout "$work/surface-002.svg" 2>/dev/null &&
        grep -q "<image" "$work/surface-002.svg"; then
        pass "terminal: v saves the filled picture as surface-002.svg"
    else
        fail "terminal: surface-002.svg is not a filled picture's SVG document"
    fi
    if cmp -s "$work/stty.before" "$work/stty.after"; then
        pass "terminal: its settings restored"
    else
        fail "terminal: settings changed"
    fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
