#!/usr/bin/env bash
# The outline end to end, through real input: presses in the triangle column, Right, Left, Shift+Down and Shift+Up
# with xdotool; reads the rows and selection the program prints and checks the triangles' pixels in screenshots.
#   views_tree.sh PROGRAM
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/wine-env.sh"
out=$CORVANE_RUN/views-tree
rm -rf "$out" && mkdir -p "$out"
log=$out/stdout.txt
failures=0
ox=100 oy=100	# the window's content on the screen
tx=20 ty=20	# the outline in the content
row=19 dark=404040	# row height; the triangles' colour

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

CORVANE_TIMEOUT=120 "$here/../tools/wine-run" "$exe" >>"$log" 2>"$out/stderr.txt" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT

source "$here/support/expect_lines.sh"

# A press at a distance from the outline's left edge, on a row.
press() { xdotool mousemove $((ox + tx + $1)) $((oy + ty + ($2 - 1) * row + 9)) click 1; sleep 0.3; }
key() { xdotool key --delay 40 "$@"; sleep 0.3; }
shot() { sleep 0.3; import -window root "$out/$1.png"; }
count_color() { # name x y width height colour: pixels of that colour in the rectangle (content coordinates)
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -format %c histogram:info:- |
    awk -v c="#$6" '{ for (i = 2; i <= NF; i++) if ($i == c) n += $1 + 0 } END { print n + 0 }'
}
# Dark pixels across the triangle's sixth line on a row (of a level): 10 when it points down, 3 when right.
triangle_line() { count_color "$1" $((tx + 4 + (${3:-1} - 1) * 10)) $((ty + ($2 - 1) * row + 2 + 5)) 16 1 $dark; }

expect "^ready" || { cat "$out/stderr.txt"; exit 1; }
xdotool search --sync --name '^Outline$' >/dev/null
expect "^rows=Alpha,Beta,Gamma sel=$"
sleep 0.5
shot closed
n=$(triangle_line closed 1)
[ "$n" = 3 ] || fail "closed Alpha: $n dark pixels across its triangle, not 3"

# Distance 24 is still the triangle column: Alpha opens, nothing is selected.
press 24 1
expect "^rows=Alpha,a1,a2,a3,Beta,Gamma sel=$"
saw "^disc Alpha=2$"
shot opened
n=$(triangle_line opened 1)
[ "$n" = 10 ] || fail "open Alpha: $n dark pixels across its triangle (icon 241), not 10"
n=$(count_color opened $((tx + 4)) $((ty + 2)) 16 16 $dark)
[ "$n" = 30 ] || fail "open Alpha: $n dark pixels in its triangle, not 30"

# Distance 25 is the row: Beta is selected and stays closed.
press 25 5
expect "^rows=Alpha,a1,a2,a3,Beta,Gamma sel=Beta$"
shot selected
grep -aq "^disc Beta" "$log" && fail "a press at 25 opened Beta"

key Right
expect "^rows=Alpha,a1,a2,a3,Beta,b1,b2,Gamma sel=Beta$"
saw "^disc Beta=2$"
shot right
key Left
expect "^rows=Alpha,a1,a2,a3,Beta,Gamma sel=Beta$"
saw "^disc Beta=1$"
shot left
key shift+Down
expect "^rows=Alpha,a1,a2,a3,Beta,b1,b2,b21,Gamma sel=Beta$"
shot all-open
n=$(triangle_line all-open 7 2)
[ "$n" = 10 ] || fail "open b2, indented one level: $n dark pixels across its triangle, not 10"

# A hidden row loses its selection.
press 60 8
expect "^rows=Alpha,a1,a2,a3,Beta,b1,b2,b21,Gamma sel=b21$"
key shift+Up
expect "^rows=Alpha,Beta,Gamma sel=$"
shot all-closed
n=$(triangle_line all-closed 1)
[ "$n" = 3 ] || fail "closed again, Alpha: $n dark pixels across its triangle, not 3"

grep -a "^error" "$log" && fail "the program reported an error"
echo "views_tree: $failures failure(s)"
[ "$failures" = 0 ]
