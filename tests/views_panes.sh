#!/usr/bin/env bash
# Tabs, the splitter and the wizard end to end, through real input: starts the pane scene program on one scene,
# drives it with xdotool, reads the state lines it prints and checks pixels of screenshots.
#   views_panes.sh PROGRAM tabs|panes|wizard
set -u
exe=$1
scene=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=views-panes/$scene
name=$scene
source "$here/support/e2e.sh"
ox=100 oy=100	# the scene window's content on the screen

start_scene() { # extra arguments for the program
  start_program stdout "$exe" "$scene" "$@"
  await_line "^ready $scene" || { cat "$out/stdout-stderr.txt"; die "the program did not start"; }
}

# States are printed when they change, at most every 50 ms, so passing states may be merged: a wait looks for
# the last line of its kind to match.
expect_state() { await_last "$1" "$2"; }	# kind pattern
expect_line() { await_printed "$1"; }	# pattern: any line so far

# The colours of a row of pixels from x1 to x2 (exclusive) at y, content coordinates, as "count colour" runs.
row_runs() { # shot x1 x2 y
  convert "$out/$1.png" -crop "$(($3 - $2))x1+$((ox + $2))+$((oy + $4))" +repage txt:- | tail -n +2 |
    awk '{ print $3 }' | uniq -c | awk '{ printf "%s%s:%s", (NR > 1 ? " " : ""), $1, $2 }'
}
edge() { cut -d, -f"$1" <<<"$2"; }	# 1..4 rect: its left, top, right or bottom

# Three tabs over coloured pages. Clicking tab 3 shows its page, and the current tab opens into the page: on the
# frame's top line there is no black under the tab, only the page grey, while the line runs black elsewhere.
scene_tabs() {
  start_scene
  local r1 r3
  r1=$(lines | grep -a '^tab 1 ' | sed 's/.*rect=//')
  r3=$(lines | grep -a '^tab 3 ' | sed 's/.*rect=//')
  [ -n "$r3" ] || { fail "no tab geometry printed"; return; }
  local cl cr line=$(( $(edge 4 "$r3") ))	# the frame's top line: T + H
  cl=$(edge 1 "$r3") cr=$(edge 3 "$r3")
  expect_state tabs "current=1 " || return
  await_window Tabs || return
  shows before expect_pixel before 200 140 FF0000
  click $(((cl + cr) / 2)) $(($(edge 2 "$r3") + 10))
  expect_state tabs "current=3 hilited=0" || return
  after() {
    expect_pixel after 200 140 0000FF
    expect_pixel after 30 60 0000FF
    local under left
    under=$(row_runs after $((cl + 3)) $((cr - 3)) "$line")
    [ "$under" = "$((cr - cl - 6)):#DDDDDD" ] || fail "under the current tab the frame line is '$under'"
    left=$(row_runs after "$(edge 1 "$r1")" "$cl" "$line")
    [ "$left" = "$((cl - $(edge 1 "$r1"))):#000000" ] || fail "left of the current tab the frame line is '$left'"
    [ "$(pixel after $((cr - 1)) "$line")" = 000000 ] || fail "the frame line does not resume at the tab's right"
  }
  shows after after
  local under
  # Tab 1, no longer current, is closed: the black line runs under it.
  under=$(row_runs before $((cl + 3)) $((cr - 3)) "$line")
  [ "$under" = "$((cr - cl - 6)):#000000" ] || fail "under tab 3 before the click the frame line is '$under'"
  # Pressing the current tab changes nothing.
  click $(((cl + cr) / 2)) $(($(edge 2 "$r3") + 10))
  expect_state tabs "current=3 hilited=0"
  # A press on tab 1 tracks the pointer: released over tab 2, tab 2 opens; released off the tabs, nothing does.
  local r2 y=$(($(edge 2 "$r1") + 10))
  r2=$(lines | grep -a '^tab 2 ' | sed 's/.*rect=//')
  local x1=$(($(edge 1 "$r1") + 15)) x2=$(($(edge 1 "$r2") + 15))
  press $x1 $y
  expect_state tabs "current=3 hilited=1"
  move $x2 $y
  expect_state tabs "current=3 hilited=2"
  release
  expect_state tabs "current=2 hilited=0"
  shows second expect_pixel second 200 140 00FF00
  drag $x1 $y $x1 150 2
  expect_state tabs "current=2 hilited=0"
}

# Side-by-side panes, minimums 100 and 200 wide. The slider drag stops at either minimum; a window narrower than
# both minimums leaves the first pane empty and the second at its minimum, without mirroring the arrangement;
# grown again, the panes come back side by side.
panes_check() { # what: the last state is sane
  local s first second slider
  s=$(last_line panes)
  first=$(value first "$s") second=$(value second "$s") slider=$(value slider "$s")
  [ "$(value orientation "$s")" = 1 ] || fail "$1: the arrangement is $(value orientation "$s"), not 1 (first left)"
  [ "$(edge 3 "$first")" -ge "$(edge 1 "$first")" ] || fail "$1: the first pane is inverted: $first"
  [ "$(edge 3 "$slider")" -ge "$(edge 1 "$slider")" ] || fail "$1: the slider is inverted: $slider"
}

scene_panes() {
  start_scene
  expect_state panes "orientation=1 first=0,0,150,200 second=155,0,420,200 slider=150,0,155,200" || return
  await_window Panes || return
  drag 152 100 800 100 2
  expect_state panes "first=0,0,215,200 second=220,0,420,200 slider=215,0,220,200"
  drag 217 100 -90 100 2
  expect_state panes "first=0,0,100,200 second=105,0,420,200 slider=100,0,105,200"
  dragged() {
    expect_pixel dragged 50 100 FF0000
    expect_pixel dragged 102 100 FFFFFF
    expect_pixel dragged 110 100 0000FF
  }
  shows dragged dragged

  # The frame's bottom-right corner, dragged left well past the window's smallest width.
  local s w
  drag 422 202 72 202 2
  expect_state panes "window=100,100,[0-9]+,300 " || return
  s=$(last_line panes)
  w=$(( $(edge 3 "$(value window "$s")") - ox ))
  [ "$w" -lt 205 ] || { fail "the window did not shrink enough to empty the first pane: $w wide"; return; }
  panes_check "shrunk to $w"
  [ "$(value first "$s")" = "0,0,0,200" ] || fail "shrunk to $w: the first pane is $(value first "$s"), not empty"
  [ "$(value second "$s")" = "$((w - 200)),0,$w,200" ] || fail "shrunk to $w: the second pane is $(value second "$s")"
  shrunk() {
    expect_pixel shrunk 2 100 0000FF
    expect_pixel shrunk $((w - 3)) 100 0000FF
  }
  shows shrunk shrunk

  drag $((w + 2)) 202 422 202 2
  expect_state panes "window=100,100,520,300 " || return
  panes_check "grown again"
  expect_state panes "first=0,0,100,200 second=105,0,420,200 slider=100,0,105,200"
  grown() {
    expect_pixel grown 50 100 FF0000
    expect_pixel grown 102 100 FFFFFF
    expect_pixel grown 300 100 0000FF
  }
  shows grown grown
}

# Three panes; the scene runs the wizard (its window titled "Wizard") five times in a row, each run under a
# watchdog that ends the loop.
wizard_state() { expect_state "wizard visible" "$1"; }
wizard_shown() { wizard_state "visible=1 pane=1 ${1:-}" && await_window Wizard; }
wizard_button() { # name: the middle of a button, content coordinates
  local r
  r=$(value "$1" "$(last_line 'wizard visible')" | cut -d: -f1)
  echo $((($(edge 1 "$r") + $(edge 3 "$r")) / 2)) $((($(edge 2 "$r") + $(edge 4 "$r")) / 2))
}
press_button() { click $(wizard_button "$1"); }
double_click_next() { clicks ${next% *} ${next#* } 2; }

scene_wizard() {
  start_scene
  expect_line "^wizard run 1$" || return
  wizard_shown ".* back=[0-9,]+:off next=[0-9,]+ finish=[0-9,]+:hidden" || return
  local s
  s=$(last_line 'wizard visible')
  ox=$(edge 1 "$(value window "$s")") oy=$(edge 2 "$(value window "$s")")
  shows first expect_pixel first 50 50 FF0000

  # Run 1: Next, Next, Finish.
  press_button next
  wizard_state "pane=2 .* back=[0-9,]+ next=[0-9,]+ finish=[0-9,]+:hidden"
  press_button next
  wizard_state "pane=3 .* next=[0-9,]+:hidden finish=[0-9,]+$"
  shows last expect_pixel last 50 50 0000FF
  press_button finish
  expect_line "^wizard result run=1 finished=1$"

  # Run 2: a double click on Next from the first pane steps twice; from the second the first click steps to the
  # last pane and the second lands on Finish, which took Next's place. The ring never wraps to the first pane.
  expect_line "^wizard run 2$"
  wizard_shown
  local next
  next=$(wizard_button next)
  double_click_next
  wizard_state "pane=3 .* finish=[0-9,]+$"
  press_button back
  wizard_state "pane=2 "
  local before
  before=$(lines | wc -l)
  double_click_next
  expect_line "^wizard result run=2 finished=1$"
  lines | tail -n +$((before + 1)) | sed '/^wizard result run=2/q' | grep -aq "visible=1 pane=1 " &&
    fail "a double click on Next wrapped to the first pane"

  # Run 3: Escape cancels.
  expect_line "^wizard run 3$"
  wizard_shown
  click 50 50	# the pane, so the wizard has the keys
  key Escape
  expect_line "^wizard result run=3 finished=0$"

  # Run 4: the close request (the scene sends it) does nothing; Return presses Next, Next, then Finish.
  expect_line "^wizard run 4$"
  wizard_shown
  click 50 50
  expect_line "^wizard close sent$"
  expect_line "^wizard close asked$"
  expect_line "^wizard hit 2003398244$"	# the close box's id, 'wind'
  sleep 1
  lines | grep -aq "^wizard result run=4" && fail "the close request ended the wizard"
  wizard_state "visible=1 pane=1 "
  key Return
  wizard_state "pane=2 "
  key Return
  wizard_state "pane=3 .* finish=[0-9,]+$"
  key Return
  expect_line "^wizard result run=4 finished=1$"

  # Run 5: on the second pane the program stalls, so both clicks of a double click on Next reach Next before
  # the first is handled: the second Next on the last pane does nothing, and the wizard waits there.
  expect_line "^wizard run 5$"
  wizard_shown
  press_button next
  expect_line "^wizard stalling$" || return
  double_click_next
  wizard_state "visible=1 pane=3 .* finish=[0-9,]+$"
  stalled_hits() { lines | sed -n '/^wizard stalling$/,$p' | grep -ac "^wizard hit 3$"; }
  both_hits() { [ "$(stalled_hits)" -ge 2 ]; }
  await both_hits
  sleep 1	# a third hit would come by now
  [ "$(stalled_hits)" = 2 ] || fail "the stalled double click gave $(stalled_hits) Next hits, not 2"
  lines | sed -n '/^wizard stalling$/,$p' | grep -aq "^wizard result run=5" && fail "the second Next ended the wizard"
  lines | sed -n '/^wizard stalling$/,$p' | grep -aq "visible=1 pane=1 " && fail "the second Next wrapped to the first pane"
  press_button finish
  expect_line "^wizard result run=5 finished=1$"
  expect_line "^wizard done$"
  lines | grep -aq "^watchdog fired" && fail "the wizard's watchdog ended a modal loop"
  stop_program

  # The watchdog itself: with no input it ends the first run's modal loop, and the program quits.
  cp "$log" "$out/stdout-runs.txt"
  ox=100 oy=100
  start_scene -Watchdog 1500
  expect_line "^watchdog fired$" || return
  expect_line "^wizard result run=1 finished=0$"
  expect_line "^wizard done$"
  expect_line "^quit$"
  lines | grep -aq "^wizard run 2" && fail "the scene ran on after its watchdog fired"
}

"scene_$scene"
lines | grep -a "^error" && fail "the program reported an error"
finish
