#!/usr/bin/env bash
# The list end to end, through real input: clicks, Shift-clicks, page and arrow keys, a double click, Return, focus
# moving to another window and a drag of a row to it, with xdotool; reads the states the scene program prints and
# checks pixels of screenshots. List 1 is "Rows" (10,000 rows, bits 0x161), list 2 is "Drops" (50 rows, 0x65).
#   views_lists.sh PROGRAM
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/wine-env.sh"
out=$CORVANE_RUN/views-lists
rm -rf "$out" && mkdir -p "$out"
log=$out/stdout.txt
failures=0
declare -A seen	# per kind of line: the number of the last line consumed

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

CORVANE_TIMEOUT=150 "$here/../tools/wine-run" "$exe" >"$log" 2>"$out/stderr.txt" &
pid=$!
# The pointer is parked in the screen's corner at the end: tests that follow on the same display must not find
# it over their windows.
trap 'xdotool mouseup 1 mousemove 1279 1023 2>/dev/null; kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT

# States come at most every 100 ms, so passing states may be merged or come one by one: a wait takes the first
# line of the kind, after those consumed, that matches within the seconds (10), and consumes through it.
expect() { # pattern [seconds]
  local kind=${1%% *} found
  kind=${kind#^}
  for _ in $(seq $((${2:-10} * 10))); do
    found=$(awk -v from="${seen[$kind]:-0}" -v kind="$kind" -v pat="$1" \
      '{ sub(/\r$/, "") } NR > from && $1 == kind && $0 ~ pat { print NR; exit }' "$log")
    if [ -n "$found" ]; then
      seen[$kind]=$found
      return 0
    fi
    sleep 0.1
  done
  fail "no line matching '$1' within ${2:-10} s; last of its kind: $(tr -d '\r' <"$log" | grep -a "^$kind " | tail -1)"
  return 1
}

# No line of the kind comes within the seconds (1) after those consumed.
expect_none() { # kind [seconds]
  sleep "${2:-1}"
  local found
  found=$(awk -v from="${seen[$1]:-0}" -v kind="$1" '{ sub(/\r$/, "") } NR > from && $1 == kind { print; exit }' "$log")
  [ -z "$found" ] || fail "unexpected '$found'"
}

field() { # line-start field: the value of field= in the first such line
  tr -d '\r' <"$log" | grep -a -m1 "^$1" | sed -E "s/.* $2=([^ ]*).*/\1/"
}

# Screen point of a row's middle in a list at scroll 0, at x pixels from the list's left.
row_y() { echo $((top[$1] + ($2 - 1) * rowh + rowh / 2)); }
click_row() { xdotool mousemove $((left[$1] + 30)) "$(row_y "$1" "$2")" click 1; sleep 0.3; }
key() { xdotool key --delay 60 "$@"; sleep 0.3; }

shot() { sleep 0.4; import -window root "$out/$1.png"; }
count_color() { # shot x y width height colour: pixels of that colour in the rectangle (screen coordinates)
  convert "$out/$1.png" -crop "$4x$5+$2+$3" +repage -format %c histogram:info:- |
    awk -v c="#$6" '{ for (i = 2; i <= NF; i++) if ($i == c) n += $1 + 0 } END { print n + 0 }'
}
# The y offsets (from y) of the pixels of the colour in one column of height pixels, space separated.
column_hits() { # shot x y height colour
  convert "$out/$1.png" -crop "1x$4+$2+$3" +repage txt:- |
    awk -v c="#$5" -F'[,: ]+' 'NR > 1 && index($0, c) { printf "%s ", $2 }'
}

expect "^ready" 30 || { cat "$out/stderr.txt"; exit 1; }
highlight=$(field colors highlight)
grid=$(field colors grid)
declare -A left top width height max
for n in 1 2; do
  left[$n]=$(field "geometry list=$n" left)
  top[$n]=$(field "geometry list=$n" top)
  width[$n]=$(field "geometry list=$n" width)
  height[$n]=$(field "geometry list=$n" height)
  max[$n]=$(field "geometry list=$n" max)
done
rowh=$(field "geometry list=1" rowh)
xdotool search --sync --name '^Rows$' >/dev/null
xdotool search --sync --name '^Drops$' >/dev/null
sleep 1

# A click selects the row and focuses the list; with the application's bits a Shift-click is a plain click.
click_row 1 5
expect "^list1 first=5 last=5 count=1 scroll=0 state=4$"
xdotool keydown shift mousemove $((left[1] + 30)) "$(row_y 1 9)" click 1 keyup shift
sleep 0.3
expect "^list1 first=9 last=9 count=1 scroll=0 state=4$"

# Page Down, End and Home are the scroller's: they scroll and leave the selection. Down selects the row after it
# and brings it into view.
key Next
expect "^list1 first=9 last=9 count=1 scroll=${height[1]} "
key End
expect "^list1 first=9 last=9 count=1 scroll=${max[1]} "
# Drawn scrolled: the grid lines keep the rows' pitch, shifted by the scroll.
shot bottom
lines=$(column_hits bottom $((left[1] + width[1] - 20)) "${top[1]}" $((10 * rowh)) "$grid")
want=""
phase=$(((rowh - max[1] % rowh) % rowh))
for r in $(seq 0 9); do want+="$((phase + r * rowh)) "; done
[ "$lines" = "$want" ] || fail "grid lines at the end at '$lines', want '$want'"
key Down
expect "^list1 first=10 last=10 count=1 scroll=[0-9]+ "
scroll=$(tr -d '\r' <"$log" | grep -a '^list1 first=10 ' | tail -1 | sed -E 's/.*scroll=([0-9]+).*/\1/')
[ -n "$scroll" ] && [ "$scroll" -le $((9 * rowh)) ] && [ $((scroll + height[1])) -ge $((10 * rowh)) ] ||
  fail "row 10 not in view at scroll '$scroll'"
# From the end of the list, Up brings the row before back into view.
key End
expect "^list1 first=10 last=10 count=1 scroll=${max[1]} "
key Up
expect "^list1 first=9 last=9 count=1 scroll=[0-9]+ "
scroll=$(tr -d '\r' <"$log" | grep -a '^list1 first=9 ' | tail -1 | sed -E 's/.*scroll=([0-9]+).*/\1/')
[ "$scroll" -le $((8 * rowh)) ] && [ $((scroll + height[1])) -ge $((9 * rowh)) ] ||
  fail "row 9 not in view at scroll '$scroll'"
key Home
expect "^list1 first=9 last=9 count=1 scroll=0 "
# Down held: the key repeats, and the selected row stays in view.
xdotool keydown Down sleep 2 keyup Down
sleep 0.5
state=$(tr -d '\r' <"$log" | grep -a '^list1 ' | tail -1)
row=$(sed -E 's/^list1 first=([0-9]+) .*/\1/' <<<"$state")
scroll=$(sed -E 's/.*scroll=([0-9]+).*/\1/' <<<"$state")
[ "$row" -gt 30 ] || fail "Down held moved to row $row only"
[ "$scroll" -le $(((row - 1) * rowh)) ] && [ $((scroll + height[1])) -ge $((row * rowh)) ] ||
  fail "row $row not in view at scroll $scroll after Down held"
key Home
# A still double click opens and does not drag; the selection is the first click's.
xdotool mousemove $((left[1] + 30)) "$(row_y 1 3)" click --repeat 2 --delay 80 1
sleep 0.3
expect "^hit id=[0-9]+ type=1 part=0 param=[0-9]+$"
param=$(tr -d '\r' <"$log" | grep -a '^hit ' | tail -1 | sed -E 's/.*param=([0-9]+)$/\1/')
[ $((param & 0x2000)) -ne 0 ] || fail "the open hit's modifiers $param lack the double click"
expect "^list1 first=3 last=3 count=1 scroll=0 state=4$"
expect_none drag
# Return opens.
key Return
expect "^hit id=[0-9]+ type=1 part=1 param=0$"

# Focused: row 3 is filled with the highlight colour inside its grid, rows 2 and 4 are not; grid lines every row.
shot focused
x=${left[1]}
y3=$((top[1] + 2 * rowh))
n=$(count_color focused $((x + 1)) $((y3 + 1)) $((width[1] - 2)) $((rowh - 1)) "$highlight")
text=$(count_color focused $((x + 1)) $((y3 + 1)) $((width[1] - 2)) $((rowh - 1)) "$(field colors highlighttext)")
[ "$n" -ge $(((width[1] - 2) * (rowh - 1) - text - 10)) ] || fail "focused row 3: $n highlight pixels"
[ "$text" -ge 10 ] || fail "focused row 3: $text pixels of the highlight text colour"
for r in 2 4; do
  n=$(count_color focused "$x" $((top[1] + (r - 1) * rowh)) "${width[1]}" "$rowh" "$highlight")
  [ "$n" -eq 0 ] || fail "row $r: $n highlight pixels"
done
gridx=$((x + width[1] - 20))
lines=$(column_hits focused "$gridx" "${top[1]}" $((10 * rowh)) "$grid")
want=""
for r in $(seq 0 9); do want+="$((r * rowh)) "; done
[ "$lines" = "$want" ] || fail "grid lines at '$lines', want '$want'"

# Another window takes the focus: row 3 of list 1 is framed, not filled.
click_row 2 2
expect "^list1 first=3 last=3 count=1 scroll=0 state=[0-3]$"
expect "^list2 first=2 last=2 count=1 scroll=0 state=4$"
# Shift extends in list 2; Down then selects the row after the first selected one only.
xdotool keydown shift mousemove $((left[2] + 30)) "$(row_y 2 6)" click 1 keyup shift
sleep 0.3
expect "^list2 first=2 last=6 count=5 scroll=0 state=4$"
shot unfocused
n=$(count_color unfocused $((x + 1)) $((y3 + 1)) $((width[1] - 2)) $((rowh - 1)) "$highlight")
frame=$((2 * (width[1] - 2) + 2 * (rowh - 1) - 4))
[ "$n" -ge $((frame - 4)) ] && [ "$n" -le $((frame + 4)) ] || fail "unfocused row 3: $n highlight pixels, frame $frame"
n=$(count_color unfocused $((x + 3)) $((y3 + 3)) $((width[1] - 6)) $((rowh - 5)) "$highlight")
[ "$n" -eq 0 ] || fail "unfocused row 3: $n highlight pixels inside its frame"
# List 2's rows 2 to 6 are filled, each inside its grid line: the gaps come every row.
gaps=$(column_hits unfocused $((left[2] + width[2] - 20)) $((top[2] + rowh)) $((5 * rowh)) "$grid")
want=""
for r in $(seq 0 4); do want+="$((r * rowh)) "; done
[ "$gaps" = "$want" ] || fail "list 2 grid lines at '$gaps', want '$want'"
n=$(count_color unfocused $((left[2] + width[2] - 20)) $((top[2] + rowh)) 1 $((5 * rowh)) "$highlight")
[ "$n" -eq $((5 * (rowh - 1))) ] || fail "list 2 rows 2 to 6: $n highlight pixels in a column"
key Down
expect "^list2 first=3 last=3 count=1 scroll=0 state=4$"
key Left
expect "^list2 first=2 last=2 count=1 scroll=0 state=4$"
key Right Right
expect "^list2 first=4 last=4 count=1 scroll=0 state=4$"
# Without the drag bit a held button tracks: the selection moves with the pointer, no drag starts.
xdotool mousemove $((left[2] + 30)) "$(row_y 2 5)" sleep 0.2 mousedown 1 sleep 0.2
for r in 6 7 8; do xdotool mousemove $((left[2] + 30)) "$(row_y 2 $r)" sleep 0.2; done
xdotool mouseup 1
sleep 0.3
expect "^list2 first=8 last=8 count=1 scroll=0 state=4$"
expect_none drag

# A row of list 1 dragged to list 2: a press on row 7 selects it, the first movement starts the drag.
x1=$((left[1] + 30)) y1=$(row_y 1 7) x2=$((left[2] + 30)) y2=$(row_y 2 10)
xdotool mousemove "$x1" "$y1" sleep 0.3 mousedown 1 sleep 0.3
for i in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((x1 + (x2 - x1) * i / 8)) $((y1 + (y2 - y1) * i / 8)) sleep 0.15
done
xdotool mousemove $((x2 + 2)) $((y2 + 1)) sleep 0.3 mouseup 1
expect "^drag list=1 first=7 at=[0-9]+,$((6 * rowh + rowh / 2))$"
expect "^drop list=2 row=10 text=Row 7$"
expect "^track list=1 dropped=1$" || xdotool key Escape mouseup 1
expect "^list1 first=7 last=7 count=1 "
# The drag ended inside the system's drag loop: the list still takes the next click.
click_row 1 2
expect "^list1 first=2 last=2 count=1 scroll=0 state=4$"

shot end
grep -a "^error" "$log" && fail "the program reported an error"
if [ "$failures" -ne 0 ]; then
  cat "$log"
fi
echo "views_lists: $failures failure(s)"
[ "$failures" = 0 ]
