#!/usr/bin/env bash
# The outline end to end, through real input: presses in the triangle column, Right, Left, Shift+Down and Shift+Up
# with xdotool; reads the rows and selection the program prints and checks the triangles' pixels in screenshots.
#   views_tree.sh PROGRAM
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
folder=views-tree
source "$here/support/e2e.sh"
ox=100 oy=100	# the window's content on the screen
tx=20 ty=20	# the outline in the content
row=19 dark=404040	# row height; the triangles' colour

# A press at a distance from the outline's left edge, on a row.
press_row() { click $((tx + $1)) $((ty + ($2 - 1) * row + 9)); }
# Dark pixels across the triangle's sixth line on a row (of a level): 10 when it points down, 3 when right.
triangle_line() { count_color "$1" $((tx + 4 + (${3:-1} - 1) * 10)) $((ty + ($2 - 1) * row + 2 + 5)) 16 1 $dark; }
expect_triangle() { # shot row level dark-pixels what
  local n
  n=$(triangle_line "$1" "$2" "$3")
  [ "$n" = "$4" ] || fail "$5: $n dark pixels across its triangle, not $4"
}

start_program stdout "$exe"
await_line "^ready" || { cat "$out/stdout-stderr.txt"; exit 1; }
await_window Outline
await_line "^rows=Alpha,Beta,Gamma sel=$"
shows closed expect_triangle closed 1 1 3 "closed Alpha"

# Distance 24 is still the triangle column: Alpha opens, nothing is selected.
press_row 24 1
await_line "^rows=Alpha,a1,a2,a3,Beta,Gamma sel=$"
saw "^disc Alpha=2$"
opened() {
  expect_triangle opened 1 1 10 "open Alpha (icon 241)"
  expect_count opened $((tx + 4)) $((ty + 2)) 16 16 $dark "-eq 30"
}
shows opened opened

# Distance 25 is the row: Beta is selected and stays closed.
press_row 25 5
await_line "^rows=Alpha,a1,a2,a3,Beta,Gamma sel=Beta$"
shot selected
lines | grep -aq "^disc Beta" && fail "a press at 25 opened Beta"

key Right
await_line "^rows=Alpha,a1,a2,a3,Beta,b1,b2,Gamma sel=Beta$"
saw "^disc Beta=2$"
shot right
key Left
await_line "^rows=Alpha,a1,a2,a3,Beta,Gamma sel=Beta$"
saw "^disc Beta=1$"
shot left
key shift+Down
await_line "^rows=Alpha,a1,a2,a3,Beta,b1,b2,b21,Gamma sel=Beta$"
shows all-open expect_triangle all-open 7 2 10 "open b2, indented one level"

# A hidden row loses its selection.
press_row 60 8
await_line "^rows=Alpha,a1,a2,a3,Beta,b1,b2,b21,Gamma sel=b21$"
key shift+Up
await_line "^rows=Alpha,Beta,Gamma sel=$"
shows all-closed expect_triangle all-closed 1 1 3 "closed again, Alpha"

lines | grep -a "^error" && fail "the program reported an error"
finish
