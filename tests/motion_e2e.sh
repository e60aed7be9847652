#!/usr/bin/env bash
# The scroller, tooltips and window snapping end to end, through real input: starts the motion scene program on
# one scene, drives it with xdotool, reads the lines it prints and checks pixels of screenshots. Coordinates are
# the screen's.
#   motion_e2e.sh PROGRAM SCENE
set -u
exe=$1
scene=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=motion-e2e/$scene
name=$scene
source "$here/support/e2e.sh"

start_scene() { # the scene's window titles
  start_program stdout "$exe" "$scene"
  expect "^ready $scene" || { cat "$out/stdout-stderr.txt"; die "the program did not start"; }
  local title
  for title in "$@"; do await_window "$title" || exit 1; done
}

count_lines() { lines | grep -ac "^$1 "; }
last_value() { value "$2" "$(last_line "$1 ")"; }	# kind key: the key's value in the last line of the kind

# Waits until a second passes without a new line of the kind: what the input set going has stopped.
settled() { # kind
  local before
  before=$(count_lines "$1")
  sleep 1
  [ "$(count_lines "$1")" = "$before" ]
}
await_settled() { await settled "$1" || fail "'$1' lines still come after the input ended"; }

frame_of() { value "$2" "$(last_line "frame title=$1 ")"; }	# title key: the last printed frame edge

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
# the bottom; a page is 300, the content 3000.
scene_scroller() {
  start_scene Scroller
  local x=$((100 + 201))
  click $x $((100 + 250))
  expect "^scroll h=0 v=300 " || fail "a track click did not scroll one page"

  # The arrow, held until it has repeated five times: a step of 16 at once, then steps of 32.
  local before
  before=$(count_lines scroll)
  repeated() { [ "$(count_lines scroll)" -ge $((before + 6)) ]; }
  press $x $((100 + 305))
  await repeated || fail "holding the arrow did not repeat"
  release
  await_settled scroll
  local first held
  first=$(lines | grep -a '^scroll ' | sed -n "$((before + 1))p" | grep -o 'v=[0-9]*' | cut -d= -f2)
  held=$(last_value scroll v)
  [ "$first" = 316 ] || fail "the arrow press scrolled to $first, expected 16 at once"
  [ "$held" -ge $((316 + 5 * 32)) ] && [ "$held" -le $((316 + 200 * 32)) ] || fail "the hold scrolled to $held"
  [ $(((held - 316) % 32)) -eq 0 ] || [ "$held" = 2700 ] || fail "the repeat did not step by 32: $held"
  sleep 0.5
  [ "$(last_value scroll v)" = "$held" ] || fail "scrolling went on after the release"
  content() {
    [ "$(count_color scroller-held 112 112 181 300 FF0000)" -gt 0 ] &&
      [ "$(count_color scroller-held 112 112 181 300 0000FF)" -gt 0 ] || fail "the content is not drawn in the scroller"
  }
  shows scroller-held content

  # The thumb, grabbed in its middle and dragged 100 pixels towards the farther end, stays under the mouse.
  local top=$held dy=100
  [ "$top" -gt 1350 ] && dy=-100
  local t0 b0
  t0=$(last_value scroll thumbtop) b0=$(last_value scroll thumbbottom)
  local thumb=$((100 + (t0 + b0) / 2))
  drag $x $thumb $x $((thumb + dy)) 10
  thumb_moved() { local d=$(($(last_value scroll thumbtop) - t0)); [ "$d" -ge $((dy - 1)) ] && [ "$d" -le $((dy + 1)) ]; }
  await thumb_moved ||
    fail "a thumb drag of $dy pixels from $top moved the thumb by $(($(last_value scroll thumbtop) - t0))"
  local dragged
  dragged=$(last_value scroll v)
  move $x $((thumb + dy / 2))
  sleep 1
  [ "$(last_value scroll v)" = "$dragged" ] || fail "the thumb followed the mouse after the release"
}

# Views 1 and 2 at screen (120, 120, 220, 160) and (300, 120, 400, 160); the program prints the tooltip's state
# as the mouse enters a view (2: waiting for the rest, 3: shown).
tip_at() { # name: the tip's box "left top right bottom" in the shot, empty when there is none
  color_box "$1" $kLemon
}
tip_below() { # name view-left view-right: the tip 3 pixels below the views' bottom (160), centred on the view
  local box
  box=$(tip_at "$1")
  [ -n "$box" ] || { fail "$1: no tip"; return 1; }
  set -- "$1" "$2" "$3" $box
  local centre=$((($4 + $6) / 2)) want=$((($2 + $3) / 2))
  [ "$5" = 163 ] || fail "$1: the tip's top is at $5, expected 163"
  [ "$centre" -ge $((want - 1)) ] && [ "$centre" -le $((want + 1)) ] || fail "$1: the tip ($box) is not centred on the view"
}
scene_tooltip() {
  start_scene Tips
  # No tip before a second's rest. The look counts when it was done within 0.9 s of the move and the tip was
  # waiting for the rest; else it starts again from outside, after the grace second in which a tip comes at once.
  local tries=0 start elapsed state
  while :; do
    start=$(date +%s%N)
    move 150 140
    snap tip-early
    elapsed=$((($(date +%s%N) - start) / 1000000))
    expect "^enter view=1 " || return
    state=$(value tip "$(lines | sed -n "${e2e_seen[$log|enter]}p")")
    [ "$elapsed" -lt 900 ] && [ "$state" = 2 ] && break
    tries=$((tries + 1))
    [ $tries -lt 10 ] || { fail "no look within 0.9 s of a move while the tip waited ($elapsed ms, state $state)"; break; }
    move 350 260
    sleep 1.5
  done
  [ -z "$(tip_at tip-early)" ] || fail "a tip before a second's rest ($elapsed ms)"
  shows tip-first tip_below tip-first 120 220

  move 350 140
  expect "^enter view=2 tip=3$" || fail "the second tip did not come at once"
  shows tip-second tip_below tip-second 300 400

  move 350 260
  no_tip() { [ -z "$(tip_at tip-left)" ] || fail "the tip stayed after the mouse left"; }
  shows tip-left no_tip
}

# Left's content at (100, 200), Right's at (480, 200); each prints its frame when it changes.
frames_are() { # title=edge=value...
  local item t k v
  for item in "$@"; do
    IFS== read -r t k v <<<"$item"
    [ "$(frame_of "$t" "$k")" = "$v" ] || fail "$t's $k edge is at $(frame_of "$t" "$k"), expected $v"
  done
}
await_frames() { # title=edge=value...
  e2e_quiet=1
  await frames_are "$@"
  e2e_quiet=0
  frames_are "$@"
}

scene_snap() {
  start_scene Left Right
  await_line "^frame title=Left "
  await_line "^frame title=Right "
  local lr lt rl rt
  lr=$(frame_of Left right) lt=$(frame_of Left top) rl=$(frame_of Right left) rt=$(frame_of Right top)
  # Right's caption, dragged so its left edge comes 8 pixels from Left's right edge: glued and aligned.
  local cy=$((rt + 10)) cx=$((rl + 60))
  drag $cx $cy $((cx - (rl - lr) + 8)) $cy 10
  await_frames "Right=left=$lr" "Right=top=$lt"

  # Left moved down: the glued window follows, without moving sideways.
  local ll
  ll=$(frame_of Left left)
  drag $((ll + 60)) $((lt + 10)) $((ll + 60)) $((lt + 60)) 10
  await_frames "Left=top=$((lt + 50))" "Right=top=$((lt + 50))" "Right=left=$lr"

  # With Alt held, Left moves alone.
  lt=$((lt + 50))
  xdotool keydown alt
  drag $((ll + 60)) $((lt + 10)) $((ll + 60)) $((lt + 110)) 10
  xdotool keyup alt
  sleep 0.3
  key Escape
  await_frames "Left=top=$((lt + 100))"
  frames_are "Right=top=$lt"
}

"scene_$scene"
finish
