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
log=$out/stdout.txt
pid=""
failures=0
declare -A seen	# per kind of line (its first word): the number of the last line consumed

fail() {
  echo "FAIL ($scene): $*"
  failures=$((failures + 1))
}

start_scene() {
  : >"$log"
  seen=()
  CORVANE_TIMEOUT=120 "$here/../tools/wine-run" "$exe" "$@" >"$log" 2>"$out/stderr.txt" &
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
release_at() { xdotool mousemove $((ox + $1)) $((oy + $2)) mouseup 1; }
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
  expect "^ready $1\$" || { cat "$out/stderr.txt"; exit 1; }
}

hit() { # window id type [part [param]]: the pattern of one hit line
  echo "^hit window=$1 id=$2 cmd=[0-9]+ type=$3 part=${4:-[0-9]+} param=${5:-[0-9]+}\$"
}

readonly kLeft=160
readonly kReturn=113 kSpace=114 kEscape=144
readonly kWind=2003398244	# 'wind', the close box's id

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
  start_scene modal-quit -QuitAfter 3000
  expect "^modal open\$"
  expect_window Modal
  expect "^modal quit\$"
  expect "^modal end\$"
  expect "^ready modal-quit\$"
  expect "^quit\$"
  local code=1
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; code=$?; pid=""; break; }
    sleep 0.1
  done
  [ "$code" -eq 0 ] || fail "exit code $code"
}

main() {
  "scene_${scene//-/_}"
  stop_scene
  if [ "$failures" -ne 0 ]; then
    echo "--- program output:"
    cat "$log"
    exit 1
  fi
  echo "PASS ($scene)"
}
main
