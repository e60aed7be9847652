#!/usr/bin/env bash
# The view toolkit end to end, through real input: starts the scene program on one scene, clicks and types into
# its windows with xdotool, reads the lines it prints and checks pixels of screenshots.
#   views_e2e.sh PROGRAM SCENE
set -u
exe=$1
scene=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=views-e2e/$scene
name=$scene
source "$here/support/e2e.sh"
starts=0
declare -A col	# the system colours the program reports, by name

start_ready() { # arguments of the program; waits for the scene to say it is ready
  starts=$((starts + 1))
  start_program "stdout-$starts" "$exe" "$@"
  expect "^colors " || { cat "$out/stdout-$starts-stderr.txt"; exit 1; }
  local pair
  for pair in $(last_line colors); do [ "$pair" = colors ] || col[${pair%%=*}]=${pair#*=}; done
  expect "^ready $1\$" || { cat "$out/stdout-$starts-stderr.txt"; exit 1; }
}

# The next message box: its content's top-left becomes the origin; its label must read the text. It has the keys
# once it is active.
expect_box() { # title label
  expect "^box title=$1 " || return 1
  local line
  line=$(lines | sed -n "${e2e_seen[$log|box]}p")
  [[ $line =~ left=(-?[0-9]+)\ top=(-?[0-9]+)\ right=(-?[0-9]+)\ bottom=(-?[0-9]+) ]] || { fail "bad '$line'"; return 1; }
  ox=${BASH_REMATCH[1]} oy=${BASH_REMATCH[2]}
  bw=$((BASH_REMATCH[3] - ox)) bh=$((BASH_REMATCH[4] - oy))
  [[ $line == *" active=1" ]] || fail "the box '$1' is not the active window: '$line'"
  expect "^label $2\$"
  await_window "$1" && await_focus "$1"
}

hit() { # window id type [part [param]]: the pattern of one hit line
  echo "^hit window=$1 id=$2 cmd=[0-9]+ type=$3 part=${4:-[0-9]+} param=${5:-[0-9]+}\$"
}

# With the button held: out to the first point, on to the second, released there.
out_and_back() { move "$1" "$2"; sleep 0.3; move "$3" "$4"; sleep 0.3; release; }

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
  await_window Nested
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
  move 320 150
  sleep 0.3
  move 330 155
  sleep 0.3
  release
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
  focus_wrapped() {
    expect_pixel focus-wrapped 21 21 000000
    expect_pixel focus-wrapped 30 30 FF0000
    expect_pixel focus-wrapped 21 231 7F7F7F
  }
  shows focus-wrapped focus_wrapped
  key shift+Tab
  expect "^focus id=1023\$"
  key shift+Tab
  expect "^focus id=12\$"
  focus_back() {
    expect_pixel focus-back 21 21 FF0000
    expect_pixel focus-back 121 190 000000
  }
  shows focus-back focus_back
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
  has_window Nested || fail "the close box closed the window"
  # The closing view: its hit deletes the window.
  click 50 250
  expect "$(hit Nested 1023 1)"
  expect "^closed Nested\$"
  await_no_window Nested
}

# A document (content at 100, 100) whose view 41 opens a modal window (content at 600, 100) on release; in the
# modal window Return answers its default view 1, Escape its cancel view 2, and 1 ends the modal loop.
scene_modal() {
  ox=100 oy=100
  start_ready modal
  await_window Document
  click 80 50
  expect "$(hit Document 41 1)"
  expect "$(hit Document 41 2 $kLeft 1)"
  expect "^modal open\$"
  await_window Modal
  # The document is blocked: a click there reaches no view.
  click 220 50
  expect_none hit 1
  ox=600 oy=100
  shows modal expect_pixel modal 50 50 0000FF
  click 200 50
  expect "^modal 2\$"
  expect "^modal 2\$"
  key Escape
  expect "^modal 2\$"
  click $((300 - 8)) -13
  expect "^modal $kWind\$"
  has_window Modal || fail "the close box closed the modal window"
  key Return
  expect "^modal 1\$"
  expect "^modal end\$"
  await_no_window Modal
  ox=100 oy=100
  click 220 50
  expect "$(hit Document 42 1)"
  expect "$(hit Document 42 2)"
  # One press and no further input (no release, no motion): the loop must return with the answer.
  click 80 50
  expect "^modal open\$"
  await_window Modal
  ox=600 oy=100
  move 50 50
  sleep 1
  xdotool mousedown 1
  expect "^modal 1\$"
  expect "^modal end\$"
  release
  expect_none modal 1
}

# The program quits while the modal loop runs: the loop returns and the program ends cleanly.
scene_modal_quit() {
  start_ready modal-quit -QuitAfter 8000
  expect "^modal open\$"
  await_window Modal
  expect "^modal quit\$"
  expect "^modal end\$"
  expect "^quit\$"
  wait_exit || fail "the program did not end"
  [ "${exit_code:-1}" -eq 0 ] || fail "exit code ${exit_code:-none}"
}

# BuildButtons' OK (default, id 1) and Cancel (id 2) at (20, 28) and (300, 28), 80 x 24; Plain (3), Disabled (4)
# and Close (1023), 84 x 20, in the row at 80 (content at 100, 100).
scene_buttons() {
  ox=100 oy=100
  start_ready buttons
  await_window Buttons
  drawn() {
    expect_ring buttons 20 28 100 52 "${col[dkshadow]}"
    expect_plain_button buttons 300 28 380 52
    expect_plain_button buttons 20 80 104 100
    expect_count buttons 30 82 64 16 "${col[text]}" "-gt 20"
    expect_count buttons 140 82 64 16 "${col[text]}" "-eq 0"
    expect_count buttons 140 82 64 16 "${col[shadow]}" "-gt 20"
  }
  shows buttons drawn
  click 60 40
  expect "$(hit Buttons 1 1 1 0)"
  # The focus is on OK now. Return goes to the default, Escape to the cancel button, not to the focused OK.
  key Return
  expect "$(hit Buttons 1 1 1 0)"
  key Escape
  expect "$(hit Buttons 2 1 1 0)"
  # Pressed, dragged out and released outside: nothing (the Cancel click after it is the next hit).
  press 60 90
  out_and_back 60 150 62 160
  click 340 40
  expect "$(hit Buttons 2 1 1 0)"
  # Dragged out and back in before the release: the hit.
  press 60 90
  out_and_back 60 150 62 92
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
  await_no_window Buttons
}

# Check boxes Alpha (11) and Beta (12, disabled) at (20, 20) and (20, 50), 130 x 20; radio buttons One, Two,
# Three (21 to 23) in a ring at (200, 20 + 30 i), Two marked. Each hit prints the marks.
scene_checks() {
  ox=100 oy=100
  start_ready checks
  await_window Checks
  # The 13 x 13 boxes at (22, 24) and the radio dots at (202, 24 + 30 i): only Two's is marked.
  drawn() {
    expect_count checks 25 27 7 7 "${col[text]}" "-eq 0"
    expect_count checks 205 57 7 7 "${col[text]}" "-gt 4"
    expect_count checks 205 27 7 7 "${col[text]}" "-eq 0"
  }
  shows checks drawn
  # Tab gives Alpha the focus ring; Space marks it. Keys go to the active window.
  await_focus Checks
  key Tab
  shows checks-focus expect_count checks-focus 37 20 1 20 "${col[text]}" "-gt 3"
  expect_count checks 37 20 1 20 "${col[text]}" "-eq 0"
  key space
  expect "$(hit Checks 11 3 1 0)"
  expect "^marks 11=1 12=0 21=0 22=1 23=0\$"
  shows checks-marked expect_count checks-marked 25 27 7 7 "${col[text]}" "-gt 4"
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
  move 80 150
  sleep 0.3
  release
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
  out_and_back 80 150 82 31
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
  await_window Boxes
  shows boxes boxes_drawn
}

boxes_drawn() {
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
  shows box-three box_three_drawn
  expect_none answer 1
  has_window Delete || fail "the close command closed the box"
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
  stop_program
}

box_three_drawn() {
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
}

# MSGB 1001: icon 1002 and "100%%" shown as "100%"; only button 1, so Escape answers nothing.
msgbox_percent() {
  start_ready msgbox percent
  expect_box Done "100% done"
  drawn() {
    expect_pixel box-percent 24 10 003399
    expect_pixel box-percent 23 10 "${col[back]}"
    expect_ring box-percent $((bw - 100)) $((bh - 33)) $((bw - 10)) $((bh - 7)) "${col[dkshadow]}"
  }
  shows box-percent drawn
  key Escape
  expect_none answer 1
  has_window Done || fail "Escape closed a box without a cancel button"
  key Return
  expect "^answer 1\$"
  stop_program
}

# A box from a record without icon and with one button: the button is centred under the text.
msgbox_record() {
  start_ready msgbox record
  expect_box Record "A box made from a record."
  [ "$bw" -eq 295 ] || fail "record box is $bw wide, expected 295"
  shows box-record expect_ring box-record 102 $((bh - 33)) 192 $((bh - 7)) "${col[dkshadow]}"
  click 147 $((bh - 20))
  expect "^answer 1\$"
  stop_program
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
  await_window Greyed
  expect_box Over "The document behind is blocked."
  ox=100 oy=500
  under() {
    expect_count greyed-under 30 24 64 16 "${col[text]}" "-eq 0"
    expect_count greyed-under 30 24 64 16 "${col[shadow]}" "-gt 20"
    expect_count greyed-under 40 60 60 20 "${col[text]}" "-eq 0"
  }
  shows greyed-under under
  click 60 32
  expect_none hit 1
  key Return
  expect "^answer 1\$"
  after() {
    expect_count greyed-after 30 24 64 16 "${col[text]}" "-gt 20"
    expect_count greyed-after 40 60 60 20 "${col[text]}" "-gt 20"
  }
  shows greyed-after after
  click 60 32
  expect "$(hit Greyed 5 1 1 0)"
}

# A document (content at 100, 100) whose views open a modal window (41), a message box (43) and the save dialog
# (44), below a floating window and another document shown after it. When each ends, the document has the
# activation back and Space reaches the view that opened it: left to the system, the activation would go to a
# window above it.
scene_activation() {
  start_ready activation
  await_window Floating
  await_window Other && await_focus Other
  activate Document
  back_in_document() { # id
    await_focus Document
    key space
    expect "$(hit Document "$1" 3 $kSpace)"
  }
  ox=100 oy=100
  click 190 50
  expect "$(hit Document 43 1)"
  expect "$(hit Document 43 2 $kLeft 1)"
  expect_box Record "A box made from a record."
  key Return
  expect "^answer 1\$"
  back_in_document 43
  ox=100 oy=100
  click 70 50
  expect "$(hit Document 41 1)"
  expect "$(hit Document 41 2 $kLeft 1)"
  expect "^modal open\$"
  await_window Modal && await_focus Modal
  key Return
  expect "^modal 1\$"
  expect "^modal end\$"
  back_in_document 41
  click 310 50
  expect "$(hit Document 44 1)"
  expect "$(hit Document 44 2 $kLeft 1)"
  # The system's dialog has the keys once shown, though the X focus does not always follow it under Wine.
  await_window 'Save Scene'
  key Escape
  expect "^dialog none\$"
  back_in_document 44
}

"scene_${scene//-/_}"
finish
