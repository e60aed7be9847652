#!/usr/bin/env bash
# The view toolkit end to end, through real input: starts the scene program on one scene, clicks and types into
# its windows with xdotool, reads the lines it prints and checks pixels of screenshots.
#   views_e2e.sh PROGRAM SCENE
set -u
exe=$1
scene=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/wine-env.sh"
out=$CORVANE_RUN/views-e2e/$scene
rm -rf "$out" && mkdir -p "$out"
log=""
starts=0
pid=""
failures=0
declare -A seen	# per kind of line (its first word): the number of the last line consumed
declare -A col	# the system colours the program reports, by name

fail() {
  echo "FAIL ($scene): $*"
  failures=$((failures + 1))
}

start_scene() {
  starts=$((starts + 1))
  log=$out/stdout-$starts.txt
  seen=()
  CORVANE_TIMEOUT=120 "$here/../tools/wine-run" "$exe" "$@" >"$log" 2>"$out/stderr-$starts.txt" &
  pid=$!
}

stop_scene() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$pid" ] && wait "$pid" 2>/dev/null
  pid=""
}
trap stop_scene EXIT

# The next unconsumed line of a kind, as "NUMBER TEXT" (the program writes CR LF); empty when there is none yet.
next_line() {
  awk -v from="${seen[$1]:-0}" -v kind="$1" '{ sub(/\r$/, "") } NR > from && $1 == kind { print NR, $0; exit }' "$log"
}

# The next line of the pattern's kind (its first word) must come within 10 s and match the pattern.
expect() {
  local pattern=$1 kind=${1%% *} found
  kind=${kind#^}
  kind=${kind%\$}
  for _ in $(seq 100); do
    found=$(next_line "$kind")
    if [ -n "$found" ]; then
      seen[$kind]=${found%% *}
      [[ ${found#* } =~ $pattern ]] && return 0
      fail "expected '$pattern', got '${found#* }'"
      return 1
    fi
    sleep 0.1
  done
  fail "no $kind line within 10 s, expected '$pattern'"
  return 1
}

# Marks every line of the kind printed so far as consumed.
skip() {
  seen[$1]=$(wc -l <"$log")
}

# No further line of the kind within the seconds.
expect_none() {
  local kind=$1 found
  sleep "${2:-1}"
  found=$(next_line "$kind")
  [ -z "$found" ] && return 0
  seen[$kind]=${found%% *}
  fail "unexpected '${found#* }'"
  return 1
}

find_window() { # title; the X window, waited for up to 10 s
  local w
  for _ in $(seq 50); do
    w=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}

expect_window() {
  find_window "$1" >/dev/null || fail "no window '$1'"
}

expect_no_window() {
  for _ in $(seq 25); do
    xdotool search --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "window '$1' is still there"
}

# Content coordinates of the scene's window to screen coordinates; ox, oy hold the content's top-left.
click() { xdotool mousemove $((ox + $1)) $((oy + $2)) click 1; }
press() { xdotool mousemove $((ox + $1)) $((oy + $2)) mousedown 1; }
key() { xdotool key "$@"; }

shot() { # name; a screenshot of the whole screen after the last redraw
  sleep 0.5
  import -window root "$out/$1.png"
}

pixel() { # name x y (content coordinates); the colour as RRGGBB
  convert "$out/$1.png" -crop "1x1+$((ox + $2))+$((oy + $3))" txt: | awk 'NR == 2 { print substr($3, 2, 6) }'
}

expect_pixel() { # name x y colour
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "pixel ($2, $3) of $1 is $got, expected $4"
}

start_ready() { # arguments of the program; waits for the scene to say it is ready
  start_scene "$@"
  expect "^colors " || { cat "$out/stderr-$starts.txt"; exit 1; }
  local pair
  for pair in $(awk '{ sub(/\r$/, "") } $1 == "colors" { $1 = ""; print; exit }' "$log"); do col[${pair%%=*}]=${pair#*=}; done
  expect "^ready $1\$" || { cat "$out/stderr-$starts.txt"; exit 1; }
}

count_color() { # name x y width height colour: the pixels of that colour in the rectangle (content coordinates)
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -format %c histogram:info:- |
    awk -v c="#$6" '{ for (i = 2; i <= NF; i++) if ($i == c) n += $1 + 0 } END { print n + 0 }'
}

expect_count() { # name x y width height colour comparison (e.g. "-eq 0", "-gt 20")
  local n
  n=$(count_color "$1" "$2" "$3" "$4" "$5" "$6")
  [ "$n" $7 ] || fail "$1: $n pixels of $6 in ($2, $3, $4 x $5), expected $7"
}

# The next message box: its content's top-left becomes the origin; its label must read the text.
expect_box() { # title label
  expect "^box title=$1 " || return 1
  local line
  line=$(awk -v n="${seen[box]}" '{ sub(/\r$/, "") } NR == n' "$log")
  [[ $line =~ left=(-?[0-9]+)\ top=(-?[0-9]+)\ right=(-?[0-9]+)\ bottom=(-?[0-9]+) ]] || { fail "bad '$line'"; return 1; }
  ox=${BASH_REMATCH[1]} oy=${BASH_REMATCH[2]}
  bw=$((BASH_REMATCH[3] - ox)) bh=$((BASH_REMATCH[4] - oy))
  expect "^label $2\$"
  sleep 0.3
}

hit() { # window id type [part [param]]: the pattern of one hit line
  echo "^hit window=$1 id=$2 cmd=[0-9]+ type=$3 part=${4:-[0-9]+} param=${5:-[0-9]+}\$"
}

readonly kLeft=160
readonly kReturn=113 kSpace=114
readonly kWind=2003398244	# 'wind', the close box's id

expect_ring() { # name left top right bottom colour: a one-pixel frame of the colour, the background outside
  local mx=$((($2 + $4) / 2)) my=$((($3 + $5) / 2))
  expect_pixel "$1" "$2" "$my" "$6"
  expect_pixel "$1" $(($4 - 1)) "$my" "$6"
  expect_pixel "$1" "$mx" "$3" "$6"
  expect_pixel "$1" "$mx" $(($5 - 1)) "$6"
  expect_pixel "$1" $(($2 - 1)) "$my" "${col[back]}"
  expect_pixel "$1" "$4" "$my" "${col[back]}"
  expect_pixel "$1" "$mx" $(($3 - 1)) "${col[back]}"
  expect_pixel "$1" "$mx" "$5" "${col[back]}"
}

# A plain push button: lit top-left edge, dark bottom-right edge, a face inside; background around.
expect_plain_button() { # name left top right bottom
  local mx=$((($2 + $4) / 2)) my=$((($3 + $5) / 2))
  expect_pixel "$1" "$2" "$my" "${col[hilight]}"
  expect_pixel "$1" $(($2 + 1)) "$my" "${col[light]}"
  expect_pixel "$1" $(($4 - 1)) "$my" "${col[dkshadow]}"
  expect_pixel "$1" $(($4 - 2)) "$my" "${col[shadow]}"
  expect_pixel "$1" "$mx" $(($3 + 1)) "${col[light]}"
  expect_pixel "$1" "$mx" $(($5 - 1)) "${col[dkshadow]}"
  expect_pixel "$1" $(($4)) "$my" "${col[back]}"
  expect_pixel "$1" "$mx" "$5" "${col[back]}"
  expect_pixel "$1" $(($2 - 1)) "$my" "${col[back]}"
}

# Overlapping test views in nested containers (content at 100, 100): the root holds A (11), the outer container
# (B 21, C 22 and the inner container with D 31), then E (12) and the closing view (1023).
scene_nested() {
  ox=100 oy=100
  start_ready nested
  expect_window Nested
  sleep 0.5
  # Overlaps: the later child wins, at every level.
  local spots=("150 120 12" "230 115 12" "300 100 22" "280 230 31" "100 50 11" "250 50 21")
  for spot in "${spots[@]}"; do
    set -- $spot
    click "$1" "$2"
    expect "$(hit Nested "$3" 1 $kLeft)"
    expect "$(hit Nested "$3" 2 $kLeft 1)"
  done
  # Pressed on A, moved onto C and released there: the release goes to A, outside, and C gets nothing.
  press 50 50
  expect "$(hit Nested 11 1)"
  xdotool mousemove $((ox + 320)) $((oy + 150)) sleep 0.3 mousemove $((ox + 330)) $((oy + 155))
  sleep 0.3
  xdotool mouseup 1
  expect "$(hit Nested 11 2 $kLeft 0)"
  click 100 50
  expect "$(hit Nested 11 1)"
  expect "$(hit Nested 11 2 $kLeft 1)"
  # Tab walks every stop through the nested containers and wraps; Shift-Tab wraps back.
  skip focus
  for id in 21 22 31 12 1023 11; do
    key Tab
    expect "^focus id=$id\$"
  done
  shot focus-wrapped
  expect_pixel focus-wrapped 21 21 000000
  expect_pixel focus-wrapped 30 30 FF0000
  expect_pixel focus-wrapped 21 231 7F7F7F
  key shift+Tab
  expect "^focus id=1023\$"
  key shift+Tab
  expect "^focus id=12\$"
  shot focus-back
  expect_pixel focus-back 21 21 FF0000
  expect_pixel focus-back 121 190 000000
  # Keys reach a view focused by Tab inside a nested container.
  for id in 1023 11 21 22 31; do
    key Tab
    expect "^focus id=$id\$"
  done
  key Return
  expect "$(hit Nested 31 3 $kReturn)"
  key space
  expect "$(hit Nested 31 3 $kSpace)"
  # The close box is a hit for the application, which keeps the window.
  click 392 -13
  expect "^hit window=Nested id=$kWind cmd=$kWind type=20 part=1 param=0\$"
  expect_window Nested
  # The closing view: its hit deletes the window.
  click 50 250
  expect "$(hit Nested 1023 1)"
  expect "^closed Nested\$"
  expect_no_window Nested
}

# A document (content at 100, 100) whose view 41 opens a modal window (content at 600, 100) on release; in the
# modal window Return answers its default view 1, Escape its cancel view 2, and 1 ends the modal loop.
scene_modal() {
  ox=100 oy=100
  start_ready modal
  expect_window Document
  sleep 0.5
  click 80 50
  expect "$(hit Document 41 1)"
  expect "$(hit Document 41 2 $kLeft 1)"
  expect "^modal open\$"
  expect_window Modal
  shot modal
  # The document is blocked: a click there reaches no view.
  click 220 50
  expect_none hit 1
  ox=600 oy=100
  expect_pixel modal 50 50 0000FF
  click 200 50
  expect "^modal 2\$"
  expect "^modal 2\$"
  key Escape
  expect "^modal 2\$"
  click $((300 - 8)) -13
  expect "^modal $kWind\$"
  expect_window Modal
  key Return
  expect "^modal 1\$"
  expect "^modal end\$"
  expect_no_window Modal
  ox=100 oy=100
  click 220 50
  expect "$(hit Document 42 1)"
  expect "$(hit Document 42 2)"
  # One press and no further input (no release, no motion): the loop must return with the answer.
  click 80 50
  expect "^modal open\$"
  expect_window Modal
  ox=600 oy=100
  xdotool mousemove $((ox + 50)) $((oy + 50))
  sleep 1
  xdotool mousedown 1
  expect "^modal 1\$"
  expect "^modal end\$"
  xdotool mouseup 1
  expect_none modal 1
}

# The program quits while the modal loop runs: the loop returns and the program ends cleanly.
scene_modal_quit() {
  start_ready modal-quit -QuitAfter 3000
  expect "^modal open\$"
  expect_window Modal
  expect "^modal quit\$"
  expect "^modal end\$"
  expect "^quit\$"
  local code=1
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; code=$?; pid=""; break; }
    sleep 0.1
  done
  [ "$code" -eq 0 ] || fail "exit code $code"
}

# BuildButtons' OK (default, id 1) and Cancel (id 2) at (20, 28) and (300, 28), 80 x 24; Plain (3), Disabled (4)
# and Close (1023), 84 x 20, in the row at 80 (content at 100, 100).
scene_buttons() {
  ox=100 oy=100
  start_ready buttons
  expect_window Buttons
  shot buttons
  expect_ring buttons 20 28 100 52 "${col[dkshadow]}"
  expect_plain_button buttons 300 28 380 52
  expect_plain_button buttons 20 80 104 100
  expect_count buttons 30 82 64 16 "${col[text]}" "-gt 20"
  expect_count buttons 140 82 64 16 "${col[text]}" "-eq 0"
  expect_count buttons 140 82 64 16 "${col[shadow]}" "-gt 20"
  click 60 40
  expect "$(hit Buttons 1 1 1 0)"
  # The focus is on OK now. Return goes to the default, Escape to the cancel button, not to the focused OK.
  key Return
  expect "$(hit Buttons 1 1 1 0)"
  key Escape
  expect "$(hit Buttons 2 1 1 0)"
  # Pressed, dragged out and released outside: nothing (the Cancel click after it is the next hit).
  press 60 90
  xdotool mousemove $((ox + 60)) $((oy + 150)) sleep 0.3 mousemove $((ox + 62)) $((oy + 160)) sleep 0.3 mouseup 1
  click 340 40
  expect "$(hit Buttons 2 1 1 0)"
  # Dragged out and back in before the release: the hit.
  press 60 90
  xdotool mousemove $((ox + 60)) $((oy + 150)) sleep 0.3 mousemove $((ox + 62)) $((oy + 92)) sleep 0.3 mouseup 1
  expect "$(hit Buttons 3 1 1 0)"
  # The disabled button takes no click.
  click 170 90
  click 60 40
  expect "$(hit Buttons 1 1 1 0)"
  # Tab moves the focus to Cancel, whose Escape is its own.
  key Tab
  key Escape
  expect "$(hit Buttons 2 1 1 0)"
  click 280 90
  expect "$(hit Buttons 1023 1 1 0)"
  expect "^closed Buttons\$"
  expect_no_window Buttons
}

# Check boxes Alpha (11) and Beta (12, disabled) at (20, 20) and (20, 50), 130 x 20; radio buttons One, Two,
# Three (21 to 23) in a ring at (200, 20 + 30 i), Two marked. Each hit prints the marks.
scene_checks() {
  ox=100 oy=100
  start_ready checks
  expect_window Checks
  shot checks
  # The 13 x 13 boxes at (22, 24) and the radio dots at (202, 24 + 30 i): only Two's is marked.
  expect_count checks 25 27 7 7 "${col[text]}" "-eq 0"
  expect_count checks 205 57 7 7 "${col[text]}" "-gt 4"
  expect_count checks 205 27 7 7 "${col[text]}" "-eq 0"
  # Tab gives Alpha the focus ring; Space marks it.
  key Tab
  shot checks-focus
  expect_count checks-focus 37 20 1 20 "${col[text]}" "-gt 3"
  expect_count checks 37 20 1 20 "${col[text]}" "-eq 0"
  key space
  expect "$(hit Checks 11 3 1 0)"
  expect "^marks 11=1 12=0 21=0 22=1 23=0\$"
  shot checks-marked
  expect_count checks-marked 25 27 7 7 "${col[text]}" "-gt 4"
  # Held down, Space marks once: the system's repeats are no new presses.
  xdotool keydown space sleep 1.5 keyup space
  expect "$(hit Checks 11 3 1 0)"
  expect "^marks 11=0 12=0 21=0 22=1 23=0\$"
  expect_none hit 1
  key space
  expect "$(hit Checks 11 3 1 0)"
  expect "^marks 11=1 12=0 21=0 22=1 23=0\$"
  # Pressed, moved out, released: no change; the next hit is the radio button clicked after it.
  press 80 30
  xdotool mousemove $((ox + 80)) $((oy + 150)) sleep 0.3 mouseup 1
  # Radio ring: marking Three clears Two; clicking the marked Three again sends nothing.
  click 260 90
  expect "$(hit Checks 23 3 1 0)"
  expect "^marks 11=1 12=0 21=0 22=0 23=1\$"
  click 260 90
  click 250 30
  expect "$(hit Checks 21 3 1 0)"
  expect "^marks 11=1 12=0 21=1 22=0 23=0\$"
  # Out and back in before the release: the mark changes.
  press 80 30
  xdotool mousemove $((ox + 80)) $((oy + 150)) sleep 0.3 mousemove $((ox + 82)) $((oy + 31)) sleep 0.3 mouseup 1
  expect "$(hit Checks 11 3 1 0)"
  expect "^marks 11=0 12=0 21=1 22=0 23=0\$"
  # The disabled box takes neither clicks nor a mark.
  click 80 60
  click 250 60
  expect "$(hit Checks 22 3 1 0)"
  expect "^marks 11=0 12=0 21=0 22=1 23=0\$"
}

# Boxes of styles 0 (titled), 1, 2, 3, 4 and 7, 140 x 60, in two rows; a progress bar at 30 of 100 in
# (20, 170, 224, 186); an orange swatch in (250, 160, 290, 200); icon 1002 in (320, 160, 352, 192); a label
# in (20, 220, 120, 290) whose text wraps (content at 100, 100).
scene_boxes() {
  ox=100 oy=100
  start_ready boxes
  expect_window Boxes
  shot boxes
  expect_pixel boxes 20 50 "${col[shadow]}"
  expect_pixel boxes 21 50 "${col[hilight]}"
  expect_pixel boxes 180 50 "${col[shadow]}"
  expect_pixel boxes 250 20 "${col[shadow]}"
  expect_pixel boxes 479 50 "${col[shadow]}"
  expect_pixel boxes 410 79 "${col[shadow]}"
  expect_pixel boxes 80 93 "${col[shadow]}"
  expect_pixel boxes 80 149 "${col[shadow]}"
  expect_pixel boxes 319 120 "${col[shadow]}"
  expect_pixel boxes 340 120 "${col[shadow]}"
  expect_pixel boxes 341 120 "${col[hilight]}"
  # 30 of an inner width of 200: 60 pixels of bar from x 22, the face after it.
  expect_pixel boxes 22 178 "${col[caption]}"
  expect_pixel boxes 81 178 "${col[caption]}"
  expect_pixel boxes 82 178 "${col[face]}"
  expect_pixel boxes 221 178 "${col[face]}"
  expect_pixel boxes 252 180 FFFFFF
  expect_pixel boxes 254 180 FF7F00
  expect_pixel boxes 285 195 FF7F00
  expect_pixel boxes 334 160 003399
  expect_pixel boxes 333 160 "${col[back]}"
  expect_pixel boxes 334 166 FFFFFF
  # The label's text runs over at least three lines and stays inside its width.
  local line
  for line in 0 1 2; do
    expect_count boxes 20 $((220 + 13 * line)) 100 13 "${col[text]}" "-gt 10"
  done
  expect_count boxes 121 220 100 70 "${col[text]}" "-eq 0"
}

# Button 1 of a box whose content is bw x bh: 90 x 26 with its right edge 10 from the content's, in the row that
# ends 10 above the bottom; buttons 2 and 3 are 84 x 20, 16 apart, to its left.
button_x() { # number: the centre's x
  case $1 in 1) echo $((bw - 55)) ;; 2) echo $((bw - 158)) ;; 3) echo $((bw - 258)) ;; esac
}

answer_box() { # title label answer input...: the input answers the box with the number
  local title=$1 label=$2 answer=$3
  shift 3
  expect_box "$title" "$label"
  "$@"
  expect "^answer $answer\$"
}

click_button() { click "$(button_x "$1")" $((bh - 20)); }

# MSGB 1000 with "%#s": icon 1001, Delete (1, default), Cancel (2), Keep (3, the cancel button). Every box
# first gets the system's close command, which must change nothing.
msgbox_three() {
  start_ready msgbox three -Close
  expect_box Delete "Delete notes\?"
  expect "^close sent\$"
  shot box-three
  expect_pixel box-three 20 10 000000
  expect_pixel box-three 19 10 "${col[back]}"
  expect_pixel box-three 10 20 000000
  expect_pixel box-three 9 20 "${col[back]}"
  expect_pixel box-three 26 15 CC0000
  expect_pixel box-three 20 41 000000
  expect_pixel box-three 20 42 "${col[back]}"
  expect_ring box-three $((bw - 100)) $((bh - 33)) $((bw - 10)) $((bh - 7)) "${col[dkshadow]}"
  expect_plain_button box-three $((bw - 200)) $((bh - 30)) $((bw - 116)) $((bh - 10))
  expect_plain_button box-three $((bw - 300)) $((bh - 30)) $((bw - 216)) $((bh - 10))
  expect_none answer 1
  expect_window Delete
  click_button 1
  expect "^answer 1\$"
  answer_box Delete "Delete notes\?" 2 click_button 2
  answer_box Delete "Delete notes\?" 3 click_button 3
  answer_box Delete "Delete notes\?" 1 key Return
  answer_box Delete "Delete notes\?" 3 key Escape
  # The focus on the default button does not take Escape from the cancel button.
  answer_box Delete "Delete notes\?" 3 key Tab Escape
  # One key and no further input: the flash's end must answer.
  answer_box Delete "Delete notes\?" 1 key KP_Enter
  stop_scene
}

# MSGB 1001: icon 1002 and "100%%" shown as "100%"; only button 1, so Escape answers nothing.
msgbox_percent() {
  start_ready msgbox percent
  expect_box Done "100% done"
  shot box-percent
  expect_pixel box-percent 24 10 003399
  expect_pixel box-percent 23 10 "${col[back]}"
  expect_ring box-percent $((bw - 100)) $((bh - 33)) $((bw - 10)) $((bh - 7)) "${col[dkshadow]}"
  key Escape
  expect_none answer 1
  expect_window Done
  key Return
  expect "^answer 1\$"
  stop_scene
}

# A box from a record without icon and with one button: the button is centred under the text.
msgbox_record() {
  start_ready msgbox record
  expect_box Record "A box made from a record."
  shot box-record
  [ "$bw" -eq 295 ] || fail "record box is $bw wide, expected 295"
  expect_ring box-record 102 $((bh - 33)) 192 $((bh - 7)) "${col[dkshadow]}"
  click 147 $((bh - 20))
  expect "^answer 1\$"
  stop_scene
}

scene_msgbox() {
  msgbox_three
  msgbox_percent
  msgbox_record
}

# A document with Push (id 5, at 20, 20, 84 x 24) and Check (at 20, 60); 1.5 s after the start a box covers
# the application: the document's controls draw disabled and take no clicks until it is answered.
scene_greyed() {
  start_ready greyed
  expect_window Greyed
  expect_box Over "The document behind is blocked."
  ox=100 oy=500
  shot greyed-under
  expect_count greyed-under 30 24 64 16 "${col[text]}" "-eq 0"
  expect_count greyed-under 30 24 64 16 "${col[shadow]}" "-gt 20"
  expect_count greyed-under 40 60 60 20 "${col[text]}" "-eq 0"
  click 60 32
  expect_none hit 1
  key Return
  expect "^answer 1\$"
  shot greyed-after
  expect_count greyed-after 30 24 64 16 "${col[text]}" "-gt 20"
  expect_count greyed-after 40 60 60 20 "${col[text]}" "-gt 20"
  click 60 32
  expect "$(hit Greyed 5 1 1 0)"
}

main() {
  "scene_${scene//-/_}"
  stop_scene
  if [ "$failures" -ne 0 ]; then
    for f in "$out"/stdout-*.txt; do
      echo "--- program output ($f):"
      cat "$f"
    done
    exit 1
  fi
  echo "PASS ($scene)"
}
main
