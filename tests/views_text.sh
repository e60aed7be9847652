#!/usr/bin/env bash
# The text boxes end to end, through real input: types, clicks and drags in a text box, a read-only box and a
# password box with xdotool, reads the states the program prints and checks pixels of screenshots.
#   views_text.sh PROGRAM
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/wine-env.sh"
out=$CORVANE_RUN/views-text
rm -rf "$out" && mkdir -p "$out"
log=$out/stdout.txt
failures=0
ox=100 oy=100	# the window's content on the screen

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

CORVANE_TIMEOUT=120 "$here/../tools/wine-run" "$exe" >>"$log" 2>"$out/stderr.txt" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT

# States come at most every 100 ms, so passing states may be merged: each wait looks for the one that must come.
source "$here/support/expect_lines.sh"

click() { xdotool mousemove $((ox + $1)) $((oy + $2)) click "${3:-1}"; sleep 0.2; }
clicks() { xdotool mousemove $((ox + $1)) $((oy + $2)) click --repeat "$3" --delay 60 1; sleep 0.3; }
key() { xdotool key --delay 40 "$@"; sleep 0.2; }
type_text() { xdotool type --delay 40 "$1"; sleep 0.2; }

shot() { sleep 0.3; import -window root "$out/$1.png"; }
count_color() { # name x y width height colour: pixels of that colour in the rectangle (content coordinates)
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -format %c histogram:info:- |
    awk -v c="#$6" '{ for (i = 2; i <= NF; i++) if ($i == c) n += $1 + 0 } END { print n + 0 }'
}

expect "^ready" || { cat "$out/stderr.txt"; exit 1; }
colors=$(grep -a '^colors' "$log" | tr -d '\r')
highlight=$(sed -E 's/.*highlight=([0-9A-F]{6}).*/\1/' <<<"$colors")
xdotool search --sync --name '^Texts$' >/dev/null
sleep 0.5

# The text box: typing, Backspace, Shift+Left twice.
click 60 40
type_text "hello world"
expect "^edit sel=11,11 .*text=hello world$"
key BackSpace
expect "^edit sel=10,10 .*text=hello worl$"
key shift+Left shift+Left
expect "^edit sel=8,10 "

# Double and triple click on the first word; a drag over part of it.
x_hello=$((24 + 8))
clicks $x_hello 28 2
expect "^edit sel=0,5 "
click 150 60
clicks $x_hello 28 3
expect "^edit sel=0,10 "
click 150 60	# a press inside the selection would drag it: put the caret at the end first
expect "^edit sel=10,10 "
xdotool mousemove $((ox + 23)) $((oy + 28)) mousedown 1 mousemove $((ox + 40)) $((oy + 28)) sleep 0.2 \
  mousemove $((ox + 60)) $((oy + 28)) sleep 0.2 mouseup 1
expect "^edit sel=0,[1-9][0-9]* "

# Ctrl+A selects all. (Ctrl+C and Ctrl+V go through the view's key entry in the unit tests: here a copy leaves
# the program stalled for tens of seconds under the virtual desktop, so real input stops at select-all.)
key ctrl+a
expect "^edit sel=0,10 "

# The caret column: an emptied box shows only the caret, blinking, at its left.
key ctrl+a BackSpace
expect "^edit sel=0,0 .*text=$"
# The caret blinks: shots until one catches it on (a loaded machine may stretch the blink).
caret=0
for i in $(seq 12); do
  shot caret-$i
  n=$(count_color caret-$i 22 22 12 20 000000)
  [ "$n" -ge 8 ] && { caret=1; break; }
done
[ "$caret" = 1 ] || fail "no black caret column in the emptied box"

# Typing past the visible height scrolls the caret into view.
for i in $(seq 9); do key a Return; done
key b
expect "^edit sel=19,19 scroll=[1-9][0-9]* text=a\|a\|a\|a\|a\|a\|a\|a\|a\|b$"

# The read-only box: selects and copies, never changes.
click 300 40
type_text "zz"
key BackSpace ctrl+a
expect "^fixed sel=0,20 scroll=0 text=read only words here$"
shot selection
n=$(count_color selection 244 22 60 12 "$highlight")
[ "$n" -ge 200 ] || fail "selection: $n pixels of the highlight colour $highlight"
grep -aq "^fixed .*text=read only words herez" "$log" && fail "the read-only box took a key"

# The password box: asterisks, cleared whole on Backspace.
click 60 152
type_text "abc"
expect "^secret sel=3,3 scroll=0 password=abc text=\*\*\*$"
shot asterisks
n=$(count_color asterisks 22 142 40 20 000000)
[ "$n" -ge 6 ] || fail "asterisks: $n black pixels"
key BackSpace
expect "^secret sel=0,0 scroll=0 password= text=$"

grep -a "^error" "$log" && fail "the program reported an error"
echo "views_text: $failures failure(s)"
[ "$failures" = 0 ]
