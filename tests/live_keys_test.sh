#!/usr/bin/env bash
# surface's keys in a terminal under a tmux server of our own, a row a run: the keys sent
# after the first picture, then what the program must print as it leaves (the line of the
# view it was left at, or none when that is the starting view) and its status 0.
#
# Usage: live_keys_test.sh SURFACE_PATH
# Exits 0 when every row passes, 1 when one fails, 77 when tmux or awk is missing.
set -u

if [ $# -ne 1 ]; then
    echo "usage: $0 SURFACE_PATH" >&2
    exit 2
fi
surface=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
for tool in tmux awk; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

expression='x*y/5 + x/4'
work=$(mktemp -d)
tmux_socket=""
rows=0
# Ends the tmux server of the row before, by its process id.
end_server() {
    if [ -n "$tmux_socket" ] && [ -S "$tmux_socket" ]; then
        local server
        server=$(tmux -S "$tmux_socket" display-message -p '#{pid}' 2>/dev/null)
        [ -n "$server" ] && kill "$server" 2>/dev/null
    fi
}
cleanup() {
    end_server
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

passed=0
failed=0
wheel_up=$'\e[<64;20;10M'  # an SGR mouse report: the wheel turned away from the user

# view_turned LINE TURN RAISE: the --view of LINE is (3, 1, 0.5) turned by TURN degrees
# about z and raised by RAISE, to a ten-thousandth of a degree.
view_turned() {
    local view
    view=$(printf '%s\n' "$1" | sed -n 's/.*--view=\([^ ]*\).*/\1/p')
    awk -v view="$view" -v want_turn="$2" -v want_raise="$3" 'BEGIN {
        split(view, v, ","); deg = 45 / atan2(1, 1)
        turn = (atan2(v[2], v[1]) - atan2(1, 3)) * deg
        raise = (atan2(v[3], sqrt(v[1] ^ 2 + v[2] ^ 2)) - atan2(0.5, sqrt(10))) * deg
        d1 = turn - want_turn; d2 = raise - want_raise
        exit !(view != "" && d1 * d1 < 1e-8 && d2 * d2 < 1e-8)
    }'
}

# run_keys NAME KEYS...: surface in a fresh pane, KEYS sent to it (tmux key names, or "-l
# TEXT" for bytes as they are), one at a time; leaves in $status the program's status and in
# $line what it printed that starts with "surface ".
run_keys() {
    local name=$1 script="$work/run.sh" pane=""
    shift
    cat >"$script" <<SH
cd "$work"
env -u DISPLAY "$surface" '$expression'
echo "status=\$?"
echo "done."
exec sleep 600
SH
    end_server
    rows=$((rows + 1))
    tmux_socket="$work/tmux-$rows.socket"
    tmux -S "$tmux_socket" -f /dev/null new-session -d -x 200 -y 50 "bash $script"
    sleep 1  # the first picture
    while [ $# -gt 0 ]; do
        if [ "$1" = "-l" ]; then
            tmux -S "$tmux_socket" send-keys -l "$2"
            shift 2
        else
            tmux -S "$tmux_socket" send-keys "$1"
            shift
        fi
        sleep 0.2  # Esc alone is told from the start of a sequence by the pause after it
    done
    for _ in $(seq 100); do
        pane=$(tmux -S "$tmux_socket" capture-pane -p -J 2>/dev/null)
        printf '%s\n' "$pane" | grep -q '^done\.$' && break
        sleep 0.1
    done
    status=$(printf '%s\n' "$pane" | sed -n 's/^status=//p')
    line=$(printf '%s\n' "$pane" | grep '^surface ' | tail -n1)
    if ! printf '%s\n' "$pane" | grep -q '^done\.$'; then
        status="none: it did not end"
    fi
}

# check NAME WANT: WANT is "none" (no line), "turned TURN RAISE", or text the line must hold.
check() {
    local name=$1 want=$2 ok=1 words
    if [ "$status" != 0 ]; then
        ok=0
    elif [ "$want" = none ]; then
        [ -z "$line" ] || ok=0
    elif [ "${want%% *}" = turned ]; then
        read -r -a words <<<"$want"
        view_turned "$line" "${words[1]}" "${words[2]}" || ok=0
    else
        case "$line" in *"$want"*) ;; *) ok=0 ;; esac
    fi
    if [ "$ok" = 1 ]; then
        echo "ok - $name"
        passed=$((passed + 1))
    else
        echo "FAIL - $name: status $status, line '$line', wanted $want"
        failed=$((failed + 1))
    fi
}

run_keys "Right, q" Right q;                 check "Right, q: the turned view's line" "turned 5 0"
run_keys "Left, Esc" Left Escape;            check "Left, Esc: the turned view's line" "turned -5 0"
run_keys "Down, Down, Esc" Down Down Escape; check "Down twice, Esc" "turned 0 -10"
run_keys "Right, 0, q" Right Right 0 q;      check "0 goes back to the start: no line" none
run_keys "Up, Home, q" Up Home q;            check "Home goes back to the start: no line" none
run_keys "a, q" a q;                         check "a hides the box" "--box=off"
run_keys "a, a, q" a a q;                    check "a twice shows it again: no line" none
run_keys "a, 0, q" a Right 0 q;              check "0 keeps the box hidden" "--box=off"
run_keys "-, q" - q;                         check "- zooms out: a scale of its own" "--scale="
run_keys "-, +, q" - + q;                    check "- then +: a fixed scale stays" "--scale="
run_keys "wheel, q" -l "$wheel_up" q;        check "the wheel zooms: a scale of its own" "--scale="
run_keys "h, q" h q;                         check "h shows help only: no line" none
run_keys "?, Right, q" "?" Right q;            check "? then Right: the turned view's line" "turned 5 0"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
