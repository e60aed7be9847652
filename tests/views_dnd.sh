#!/usr/bin/env bash
# Drags end to end through the system's modal drag on real input: the scene program's window "Drops" (content at
# 100, 100) and the other program's window "Peer" (content at 600, 100). Every drag runs under a watchdog: when
# its end is not printed in time, the button is released, Escape pressed, and the test fails.
#   views_dnd.sh SCENE PEER
set -u
scene_exe=$1
peer_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/wine-env.sh"
out=$CORVANE_RUN/views-dnd
rm -rf "$out" && mkdir -p "$out"
failures=0
pids=()
declare -A seen	# per log and kind of line: the number of the last line consumed

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

stop_all() {
  xdotool mouseup 1 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  pids=()
}
trap stop_all EXIT

start() { # name program
  CORVANE_TIMEOUT=150 "$here/../tools/wine-run" "$2" >"$out/$1.txt" 2>"$out/$1-stderr.txt" &
  pids+=($!)
}

next_line() { # log kind
  awk -v from="${seen[$1.$2]:-0}" -v kind="$2" '{ sub(/\r$/, "") } NR > from && $1 == kind { print NR, $0; exit }' \
    "$out/$1.txt"
}

# The next line of the pattern's kind in the log must come within the seconds (10) and match.
expect() { # log pattern [seconds]
  local log=$1 pattern=$2 kind=${2%% *} found
  kind=${kind#^}
  kind=${kind%\$}
  for _ in $(seq $((${3:-10} * 10))); do
    found=$(next_line "$log" "$kind")
    if [ -n "$found" ]; then
      seen[$log.$kind]=${found%% *}
      [[ ${found#* } =~ $pattern ]] && return 0
      fail "$log: expected '$pattern', got '${found#* }'"
      return 1
    fi
    sleep 0.1
  done
  fail "$log: no $kind line within ${3:-10} s, expected '$pattern'"
  return 1
}

expect_none() { # log kind [seconds]
  sleep "${3:-1}"
  local found
  found=$(next_line "$1" "$2")
  [ -z "$found" ] && return 0
  seen[$1.$2]=${found%% *}
  fail "$1: unexpected '${found#* }'"
}

wait_window() {
  for _ in $(seq 50); do
    xdotool search --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  fail "no window '$1'"
  return 1
}

# Presses at the first screen point, moves there in steps so the drag loop sees motion over every window on the
# way, and releases (with the keys held from the last step on, if any).
drag() { # x1 y1 x2 y2 [keys]
  xdotool mousemove "$1" "$2" sleep 0.3 mousedown 1 sleep 0.3
  local i
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8)) sleep 0.15
  done
  if [ -n "${5:-}" ]; then
    xdotool keydown "$5" sleep 0.2 mousemove $(($3 + 2)) $(($4 + 1)) sleep 0.3 mouseup 1 sleep 0.2 keyup "$5"
  else
    xdotool mousemove $(($3 + 2)) $(($4 + 1)) sleep 0.3 mouseup 1
  fi
}

# The drag's end must be printed: else the watchdog frees the pointer from the drag loop.
expect_end() { # log pattern
  expect "$1" "$2" 10 && return 0
  xdotool key Escape mouseup 1
  return 1
}

start drops "$scene_exe"
start peer "$peer_exe"
expect drops "^ready drops$" 30 || exit 1
expect peer "^ready peer$" 30 || exit 1
wait_window Drops && wait_window Peer || exit 1
sleep 1

# Text from view 1 to view 2 of ours: a move, so view 1 loses it.
drag 200 150 400 150
expect drops "^text id=2 value=betaalpha own=1 action=2$"
expect_end drops "^track id=1 dropped=1$"
expect drops "^text id=1 value=$"

# Back from view 2 to view 1 with Alt: a copy, view 2 keeps its text.
drag 400 150 200 150 alt
expect drops "^text id=1 value=betaalpha own=1 action=1$"
expect_end drops "^track id=2 dropped=1$"
expect_none drops text

# Dropped on its own view: refused, nothing changes.
drag 200 150 230 160
expect_end drops "^track id=1 dropped=1$|^track id=1 dropped=0$"
expect_none drops text

# The other program drags three files and text onto view 1.
drag 750 200 200 150
expect drops "^files id=1 count=3 items=3$"
for f in one two three; do
  expect drops "^file id=1 n=[0-9] path=.*\\\\peer-$f\\.txt$"
done
expect drops "^text id=1 value=betaalphaforeign own=0 action=2$"
expect_end peer "^peerdrag result=drop effect=1$"

# A promised file dragged to the other program is made when it takes the drop, before it reads it.
drag 200 250 750 200
expect drops "^promise kept item=1 flavor=0$"
expect peer "^peerfile name=promised\\.txt content=kept promise$"
expect peer "^peerdrop$"
expect_end drops "^track id=3 dropped=1$"

# Escape during the drag: no drop, and no promise kept.
xdotool mousemove 200 250 sleep 0.3 mousedown 1 sleep 0.3
for i in 1 2 3 4 5 6 7 8; do xdotool mousemove $((200 + 550 * i / 8)) $((250 - 50 * i / 8)) sleep 0.15; done
xdotool key Escape sleep 0.5 mouseup 1
expect_end drops "^track id=3 dropped=0$"
expect_none drops promise
expect_none peer peerdrop

import -window root "$out/end.png" 2>/dev/null
stop_all
if [ "$failures" -ne 0 ]; then
  for f in "$out"/*.txt; do
    echo "--- $f:"
    cat "$f"
  done
  exit 1
fi
echo "PASS (views_dnd)"
