#!/usr/bin/env bash
# The scroller, tooltips and window snapping end to end, through real input: starts the motion scene program on
# one scene, drives it with xdotool, reads the lines it prints and checks pixels of screenshots.
#   motion_e2e.sh PROGRAM SCENE
set -u
exe=$1
scene=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/wine-env.sh"
out=$CORVANE_RUN/motion-e2e/$scene
rm -rf "$out" && mkdir -p "$out"
log=$out/stdout.txt
pid=""
watchdog=""
failures=0

fail() {
  echo "FAIL ($scene): $*"
  failures=$((failures + 1))
}

stop_scene() {
  [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null
  xdotool keyup alt mouseup 1 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$pid" ] && wait "$pid" 2>/dev/null
  pid=""
}
trap stop_scene EXIT

start_scene() {
  CORVANE_TIMEOUT=120 "$here/../tools/wine-run" "$exe" "$scene" >"$log" 2>"$out/stderr.txt" &
  pid=$!
  for _ in $(seq 100); do
    grep -q "^ready $scene" "$log" 2>/dev/null && { sleep 1; return 0; }
    sleep 0.1
  done
  cat "$out/stderr.txt"
  fail "the program did not start"
  exit 1
}

lines() { # kind: every line of the kind printed so far, without the CR
  awk -v kind="$1" '{ sub(/\r$/, "") } $1 == kind' "$log"
}

count_lines() { lines "$1" | wc -l; }

last_value() { # kind key: the key's value in the last line of the kind
  lines "$1" | tail -1 | grep -o "$2=-\?[0-9]*" | cut -d= -f2
}

frame_of() { # title key: the last printed frame edge of the window
  awk -v t="title=$1" '{ sub(/\r$/, "") } $1 == "frame" && $2 == t' "$log" | tail -1 | grep -o "$2=-\?[0-9]*" |
    cut -d= -f2
}

# A drag whose button stays down too long is released by the watchdog, and the test fails.
watch_drag() {
  rm -f "$out/watchdog-fired"
  (sleep 20; xdotool mouseup 1; touch "$out/watchdog-fired") &
  watchdog=$!
}

end_drag() {
  kill "$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
  watchdog=""
  [ -e "$out/watchdog-fired" ] && fail "a drag hung; the watchdog released the button"
}

drag() { # from-x from-y to-x to-y (screen): pressed, moved in steps, released
  local i steps=10
  watch_drag
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.3
  for i in $(seq $steps); do
    xdotool mousemove $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  end_drag
  sleep 0.5
}

shot() {
  sleep 0.4
  import -window root "$out/$1.png"
}

count_color() { # name x y width height RRGGBB (screen)
  convert "$out/$1.png" -crop "$4x$5+$2+$3" +repage -format %c histogram:info:- |
    awk -v c="#$6" '{ for (i = 2; i <= NF; i++) if ($i == c) n += $1 + 0 } END { print n + 0 }'
}

# The bounding box "left top right bottom" of the colour's pixels in the screen's top-left 700 x 400, empty when
# none.
color_box() { # name RRGGBB
  convert "$out/$1.png" -crop 700x400+0+0 +repage txt: | awk -v c="#$2" '
    $3 == c { split($1, p, /[,:]/); x = p[1]; y = p[2]
      if (!n++) { l = r = x; t = b = y }
      if (x < l) l = x; if (x > r) r = x; if (y < t) t = y; if (y > b) b = y }
    END { if (n) print l, t, r + 1, b + 1 }'
}

readonly kLemon=FFE303

# Window content at (100, 100); the scroller's vertical bar is x 193..209, y 11..313 within it, its down arrow at
# the bottom; a page is 300.
scene_scroller() {
  start_scene
  local x=$((100 + 201))
  xdotool mousemove $x $((100 + 250)) click 1
  sleep 0.5
  [ "$(last_value scroll v)" = 300 ] || fail "a track click scrolled to $(last_value scroll v), expected one page"

  local before
  before=$(count_lines scroll)
  watch_drag
  xdotool mousemove $x $((100 + 305)) mousedown 1
  sleep 1
  xdotool mouseup 1
  end_drag
  sleep 0.3
  local first held
  first=$(lines scroll | sed -n "$((before + 1))p" | grep -o 'v=[0-9]*' | cut -d= -f2)
  held=$(last_value scroll v)
  [ "$first" = 316 ] || fail "the arrow press scrolled to $first, expected 16 at once"
  [ "$held" -ge $((316 + 5 * 32)) ] && [ "$held" -le $((316 + 200 * 32)) ] ||
    fail "a second's hold scrolled to $held"
  [ $(((held - 316) % 32)) -eq 0 ] || fail "the repeat did not step by 32: $held"
  sleep 0.5
  [ "$(last_value scroll v)" = "$held" ] || fail "scrolling went on after the release"
  shot scroller-held
  [ "$(count_color scroller-held 112 112 181 300 FF0000)" -gt 0 ] &&
    [ "$(count_color scroller-held 112 112 181 300 0000FF)" -gt 0 ] || fail "the content is not drawn in the scroller"

  # The thumb, grabbed in its middle and dragged 100 pixels towards the farther end, stays under the mouse.
  local top=$held dy=100
  [ "$top" -gt 1350 ] && dy=-100
  local t0 b0
  t0=$(last_value scroll thumbtop) b0=$(last_value scroll thumbbottom)
  local thumb=$((100 + (t0 + b0) / 2))
  drag $x $thumb $x $((thumb + dy))
  local dragged moved
  dragged=$(last_value scroll v)
  moved=$(($(last_value scroll thumbtop) - t0))
  [ "$moved" -ge $((dy - 1)) ] && [ "$moved" -le $((dy + 1)) ] ||
    fail "a thumb drag of $dy pixels from $top moved the thumb by $moved (scrolled to $dragged)"
  xdotool mousemove $x $((thumb + dy / 2))
  sleep 0.3
  [ "$(last_value scroll v)" = "$dragged" ] || fail "the thumb followed the mouse after the release"
}

# Views at screen (120, 120, 220, 160) and (300, 120, 400, 160).
scene_tooltip() {
  start_scene
  xdotool mousemove 150 140
  sleep 0.4
  shot tip-early
  [ -z "$(color_box tip-early $kLemon)" ] || fail "a tip before a second's rest"
  sleep 1.2
  shot tip-first
  local box
  box=$(color_box tip-first $kLemon)
  [ -n "$box" ] || fail "no tip after a second's rest"
  set -- $box
  [ "$2" = 163 ] || fail "the tip's top is at $2, expected 3 pixels below the view's bottom (160)"
  local centre=$((($1 + $3) / 2))
  [ "$centre" -ge 169 ] && [ "$centre" -le 171 ] || fail "the tip ($box) is not centred on the view"

  xdotool mousemove 350 140
  shot tip-second
  box=$(color_box tip-second $kLemon)
  [ -n "$box" ] || fail "the second tip did not come at once"
  set -- $box
  centre=$((($1 + $3) / 2))
  [ "$2" = 163 ] && [ "$centre" -ge 349 ] && [ "$centre" -le 351 ] || fail "the second tip is at $box"

  xdotool mousemove 350 260
  shot tip-left
  [ -z "$(color_box tip-left $kLemon)" ] || fail "the tip stayed after the mouse left"
}

scene_snap() {
  start_scene
  sleep 0.5
  local lr lt rl rt
  lr=$(frame_of Left right) lt=$(frame_of Left top) rl=$(frame_of Right left) rt=$(frame_of Right top)
  [ -n "$lr" ] && [ -n "$rl" ] || { fail "no frames printed"; return; }
  # Right's caption, dragged so its left edge comes 8 pixels from Left's right edge.
  local cy=$((rt + 10)) cx=$((rl + 60))
  drag $cx $cy $((cx - (rl - lr) + 8)) $cy
  [ "$(frame_of Right left)" = "$lr" ] || fail "Right's left edge is at $(frame_of Right left), not glued to $lr"
  [ "$(frame_of Right top)" = "$lt" ] || fail "Right's top is at $(frame_of Right top), not aligned to $lt"

  local ll
  ll=$(frame_of Left left)
  drag $((ll + 60)) $((lt + 10)) $((ll + 60)) $((lt + 60))
  [ "$(frame_of Left top)" = $((lt + 50)) ] || fail "Left's top is at $(frame_of Left top) after the drag"
  [ "$(frame_of Right top)" = $((lt + 50)) ] || fail "the glued window did not follow: $(frame_of Right top)"
  [ "$(frame_of Right left)" = "$lr" ] || fail "the glued window moved sideways: $(frame_of Right left)"

  lt=$((lt + 50))
  xdotool keydown alt
  drag $((ll + 60)) $((lt + 10)) $((ll + 60)) $((lt + 110))
  xdotool keyup alt
  sleep 0.3
  xdotool key Escape
  [ "$(frame_of Left top)" = $((lt + 100)) ] || fail "with Alt, Left's top is at $(frame_of Left top)"
  [ "$(frame_of Right top)" = "$lt" ] || fail "with Alt the other window moved too: $(frame_of Right top)"
}

main() {
  "scene_$scene"
  stop_scene
  if [ "$failures" -ne 0 ]; then
    echo "--- program output:"
    cat "$log"
    exit 1
  fi
  echo "PASS ($scene)"
}
main
