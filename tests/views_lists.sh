#!/usr/bin/env bash
# The list end to end, through real input: clicks, Shift-clicks, page and arrow keys, a double click, Return, focus
# moving to another window and a drag of a row to it, with xdotool; reads the states the scene program prints and
# checks pixels of screenshots. List 1 is "Rows" (10,000 rows, bits 0x161), list 2 is "Drops" (50 rows, 0x65).
#   views_lists.sh PROGRAM
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
folder=views-lists
source "$here/support/e2e.sh"

# States come at most every 100 ms, so passing states may be merged or come one by one: each wait takes the first
# later line of its kind that matches.
field() { value "$2" "$(lines | grep -a -m1 "^$1")"; }	# line-start key: the key's value in the first such line

# Screen point of a row's middle in a list at scroll 0, at x pixels from the list's left.
row_y() { echo $((top[$1] + ($2 - 1) * rowh + rowh / 2)); }
click_row() { click $((left[$1] + 30)) "$(row_y "$1" "$2")"; }
shift_click_row() { xdotool keydown shift; click_row "$@"; xdotool keyup shift; }
# The state lines of list 1 have stopped coming for a second: the keys sent have all been handled.
list_count() { lines | grep -ac '^list1 '; }
list_quiet() { local n; n=$(list_count); sleep 1; [ "$(list_count)" = "$n" ]; }

# The y offsets (from y) of the pixels of the colour in one column of height pixels, space separated.
column_hits() { # shot x y height colour
  convert "$out/$1.png" -crop "1x$4+$2+$3" +repage txt:- |
    awk -v c="#$5" -F'[,: ]+' 'NR > 1 && index($0, c) { printf "%s ", $2 }'
}

start_program stdout "$exe"
await_line "^ready" || { cat "$out/stdout-stderr.txt"; exit 1; }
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
await_window Rows
await_window Drops

# A click selects the row and focuses the list; with the application's bits a Shift-click is a plain click.
click_row 1 5
await_line "^list1 first=5 last=5 count=1 scroll=0 state=4$"
shift_click_row 1 9
await_line "^list1 first=9 last=9 count=1 scroll=0 state=4$"

# Page Down, End and Home are the scroller's: they scroll and leave the selection. Down selects the row after it
# and brings it into view.
key Next
await_line "^list1 first=9 last=9 count=1 scroll=${height[1]} "
key End
await_line "^list1 first=9 last=9 count=1 scroll=${max[1]} "
# Drawn scrolled: the grid lines keep the rows' pitch, shifted by the scroll.
grid_at_end() {
  local found want="" phase=$(((rowh - max[1] % rowh) % rowh)) r
  found=$(column_hits bottom $((left[1] + width[1] - 20)) "${top[1]}" $((10 * rowh)) "$grid")
  for r in $(seq 0 9); do want+="$((phase + r * rowh)) "; done
  [ "$found" = "$want" ] || fail "grid lines at the end at '$found', want '$want'"
}
shows bottom grid_at_end
key Down
await_line "^list1 first=10 last=10 count=1 scroll=[0-9]+ "
scroll=$(value scroll "$(last_line 'list1 first=10 ')")
[ -n "$scroll" ] && [ "$scroll" -le $((9 * rowh)) ] && [ $((scroll + height[1])) -ge $((10 * rowh)) ] ||
  fail "row 10 not in view at scroll '$scroll'"
# From the end of the list, Up brings the row before back into view.
key End
await_line "^list1 first=10 last=10 count=1 scroll=${max[1]} "
key Up
await_line "^list1 first=9 last=9 count=1 scroll=[0-9]+ "
scroll=$(value scroll "$(last_line 'list1 first=9 ')")
[ "$scroll" -le $((8 * rowh)) ] && [ $((scroll + height[1])) -ge $((9 * rowh)) ] ||
  fail "row 9 not in view at scroll '$scroll'"
key Home
await_line "^list1 first=9 last=9 count=1 scroll=0 "
# Down held until the key has repeated past row 30: the selected row stays in view.
past_row_30() { [ "$(value first "$(last_line 'list1 ')")" -gt 30 ]; }
xdotool keydown Down
await past_row_30
xdotool keyup Down
await list_quiet
state=$(last_line 'list1 ')
row=$(value first "$state")
scroll=$(value scroll "$state")
[ "$row" -gt 30 ] || fail "Down held moved to row $row only"
[ "$scroll" -le $(((row - 1) * rowh)) ] && [ $((scroll + height[1])) -ge $((row * rowh)) ] ||
  fail "row $row not in view at scroll $scroll after Down held"
skip list1
key Home
await_line "^list1 first=$row last=$row count=1 scroll=0 "
# A still double click opens and does not drag; the selection is the first click's.
clicks $((left[1] + 30)) "$(row_y 1 3)" 2
await_line "^hit id=[0-9]+ type=1 part=0 param=[0-9]+$"
param=$(value param "$(last_line 'hit ')")
[ $((param & 0x2000)) -ne 0 ] || fail "the open hit's modifiers $param lack the double click"
await_line "^list1 first=3 last=3 count=1 scroll=0 state=4$"
expect_none drag
# Return opens.
key Return
await_line "^hit id=[0-9]+ type=1 part=1 param=0$"

# Focused: row 3 is filled with the highlight colour inside its grid, rows 2 and 4 are not; grid lines every row.
x=${left[1]}
y3=$((top[1] + 2 * rowh))
focused() {
  local n text r found want=""
  n=$(count_color focused $((x + 1)) $((y3 + 1)) $((width[1] - 2)) $((rowh - 1)) "$highlight")
  text=$(count_color focused $((x + 1)) $((y3 + 1)) $((width[1] - 2)) $((rowh - 1)) "$(field colors highlighttext)")
  [ "$n" -ge $(((width[1] - 2) * (rowh - 1) - text - 10)) ] || fail "focused row 3: $n highlight pixels"
  [ "$text" -ge 10 ] || fail "focused row 3: $text pixels of the highlight text colour"
  for r in 2 4; do
    n=$(count_color focused "$x" $((top[1] + (r - 1) * rowh)) "${width[1]}" "$rowh" "$highlight")
    [ "$n" -eq 0 ] || fail "row $r: $n highlight pixels"
  done
  found=$(column_hits focused $((x + width[1] - 20)) "${top[1]}" $((10 * rowh)) "$grid")
  for r in $(seq 0 9); do want+="$((r * rowh)) "; done
  [ "$found" = "$want" ] || fail "grid lines at '$found', want '$want'"
}
shows focused focused

# Another window takes the focus: row 3 of list 1 is framed, not filled.
click_row 2 2
await_line "^list1 first=3 last=3 count=1 scroll=0 state=[0-3]$"
await_line "^list2 first=2 last=2 count=1 scroll=0 state=4$"
# Shift extends in list 2; Down then selects the row after the first selected one only.
shift_click_row 2 6
await_line "^list2 first=2 last=6 count=5 scroll=0 state=4$"
unfocused() {
  local n frame=$((2 * (width[1] - 2) + 2 * (rowh - 1) - 4)) gaps want="" r
  n=$(count_color unfocused $((x + 1)) $((y3 + 1)) $((width[1] - 2)) $((rowh - 1)) "$highlight")
  [ "$n" -ge $((frame - 4)) ] && [ "$n" -le $((frame + 4)) ] || fail "unfocused row 3: $n highlight pixels, frame $frame"
  n=$(count_color unfocused $((x + 3)) $((y3 + 3)) $((width[1] - 6)) $((rowh - 5)) "$highlight")
  [ "$n" -eq 0 ] || fail "unfocused row 3: $n highlight pixels inside its frame"
  # List 2's rows 2 to 6 are filled, each inside its grid line: the gaps come every row.
  gaps=$(column_hits unfocused $((left[2] + width[2] - 20)) $((top[2] + rowh)) $((5 * rowh)) "$grid")
  for r in $(seq 0 4); do want+="$((r * rowh)) "; done
  [ "$gaps" = "$want" ] || fail "list 2 grid lines at '$gaps', want '$want'"
  n=$(count_color unfocused $((left[2] + width[2] - 20)) $((top[2] + rowh)) 1 $((5 * rowh)) "$highlight")
  [ "$n" -eq $((5 * (rowh - 1))) ] || fail "list 2 rows 2 to 6: $n highlight pixels in a column"
}
shows unfocused unfocused
key Down
await_line "^list2 first=3 last=3 count=1 scroll=0 state=4$"
key Left
await_line "^list2 first=2 last=2 count=1 scroll=0 state=4$"
key Right Right
await_line "^list2 first=4 last=4 count=1 scroll=0 state=4$"
# Without the drag bit a held button tracks: the selection moves with the pointer, no drag starts.
move $((left[2] + 30)) "$(row_y 2 5)"
sleep 0.2
press $((left[2] + 30)) "$(row_y 2 5)"
for r in 6 7 8; do sleep 0.2; move $((left[2] + 30)) "$(row_y 2 $r)"; done
sleep 0.2
release
await_line "^list2 first=8 last=8 count=1 scroll=0 state=4$"
expect_none drag

# A row of list 1 dragged to list 2: a press on row 7 selects it, the first movement starts the drag.
x1=$((left[1] + 30)) y1=$(row_y 1 7) x2=$((left[2] + 30)) y2=$(row_y 2 10)
xdotool mousemove "$x1" "$y1" sleep 0.3 mousedown 1 sleep 0.3
for i in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((x1 + (x2 - x1) * i / 8)) $((y1 + (y2 - y1) * i / 8)) sleep 0.15
done
xdotool mousemove $((x2 + 2)) $((y2 + 1)) sleep 0.3 mouseup 1
await_line "^drag list=1 first=7 at=[0-9]+,$((6 * rowh + rowh / 2))$"
await_line "^drop list=2 row=10 text=Row 7$"
await_line "^track list=1 dropped=1$" || xdotool key Escape mouseup 1
await_line "^list1 first=7 last=7 count=1 "
# The drag ended inside the system's drag loop: the list still takes the next click.
click_row 1 2
await_line "^list1 first=2 last=2 count=1 scroll=0 state=4$"

shot end
lines | grep -a "^error" && fail "the program reported an error"
finish
