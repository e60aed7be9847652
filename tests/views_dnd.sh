#!/usr/bin/env bash
# Drags end to end through the system's modal drag on real input: the scene program's window "Drops" (content at
# 100, 100) and the other program's window "Peer" (content at 600, 100). Every drag runs under a watchdog: when
# its end is not printed in time, the button is released, Escape pressed, and the test fails.
#   views_dnd.sh SCENE PEER
set -u
scene_exe=$1
peer_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=views-dnd
name=views_dnd
source "$here/support/e2e.sh"

# The two programs' printed lines: "drops expect ..." waits in the scene's, "peer expect ..." in the other's.
drops() { log=$out/drops.txt "$@"; }
peer() { log=$out/peer.txt "$@"; }

# Presses at the first screen point, moves there in steps so the drag loop sees motion over every window on the
# way, and releases (with the keys held from the last step on, if any).
drag_text() { # x1 y1 x2 y2 [keys]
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
expect_end() { # pattern
  expect "$1" && return 0
  xdotool key Escape mouseup 1
  return 1
}

start_program drops "$scene_exe"
start_program peer "$peer_exe"
drops expect "^ready drops$" || exit 1
peer expect "^ready peer$" || exit 1
await_window Drops && await_window Peer || exit 1

# Text from view 1 to view 2 of ours: a move, so view 1 loses it.
drag_text 200 150 400 150
drops expect "^text id=2 value=betaalpha own=1 action=2$"
drops expect_end "^track id=1 dropped=1$"
drops expect "^text id=1 value=$"

# Back from view 2 to view 1 with Alt: a copy, view 2 keeps its text. The drag loop reads the keys of its own
# window's queue: the window has the keyboard first.
activate Drops
drag_text 400 150 200 150 alt
drops expect "^text id=1 value=betaalpha own=1 action=1$"
drops expect_end "^track id=2 dropped=1$"
drops expect_none text

# Dropped on its own view: refused, nothing changes.
drag_text 200 150 230 160
drops expect_end "^track id=1 dropped=1$|^track id=1 dropped=0$"
drops expect_none text

# The other program drags three files and text onto view 1.
drag_text 750 200 200 150
drops expect "^files id=1 count=3 items=3$"
for f in one two three; do
  drops expect "^file id=1 n=[0-9] path=.*\\\\peer-$f\\.txt$"
done
drops expect "^text id=1 value=betaalphaforeign own=0 action=2$"
peer expect_end "^peerdrag result=drop effect=1$"

# A promised file dragged to the other program is made when it takes the drop, before it reads it.
drag_text 200 250 750 200
drops expect "^promise kept item=1 flavor=0$"
peer expect "^peerfile name=promised\\.txt content=kept promise$"
peer expect "^peerdrop$"
drops expect_end "^track id=3 dropped=1$"

# Escape during the drag: no drop, and no promise kept.
activate Drops
xdotool mousemove 200 250 sleep 0.3 mousedown 1 sleep 0.3
for i in 1 2 3 4 5 6 7 8; do xdotool mousemove $((200 + 550 * i / 8)) $((250 - 50 * i / 8)) sleep 0.15; done
xdotool key Escape sleep 0.5 mouseup 1
drops expect_end "^track id=3 dropped=0$"
drops expect_none promise
peer expect_none peerdrop

shot end
finish
