#!/usr/bin/env bash
# The shell's windows end to end, through real input, against the test peer's console server: a first start with
# the about splash and the first-run wizard, whose Finish logs in to the community server with the new name and
# icon; the user list's rows of 19; Ctrl+F1 and the options window, whose Save sends 304 and whose Cancel sends
# nothing; a connection that stalls, its row of 39 with its bar in the tasks window, and Kill; an agreement with an
# image above its text; a server banner in the main window, its fourteen buttons every 28 from 6 and the status
# line in its bottom 15 pixels. What the peer read is checked in its log, what the screen shows in screenshots.
#   app_windows.sh CLIENT PEER
set -u
client_exe=$1
peer_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/wine-env.sh"
source "$here/peer/peer-session.sh"
out=$CORVANE_RUN/app-windows
rm -rf "$out" && mkdir -p "$out"
failures=0
client_pid=
stall_pid=

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
stop_all() {
  peer_stop
  [ -n "$stall_pid" ] && kill "$stall_pid" 2>/dev/null
  [ -n "$client_pid" ] && { kill "$client_pid" 2>/dev/null; wait "$client_pid" 2>/dev/null; }
  client_pid=
}
trap stop_all EXIT

folder=$out/client
mkdir -p "$folder/Data"
cp "$client_exe" "$folder/corvane.exe"
cp "$(dirname "$client_exe")/Data/corvane.dat" "$folder/Data/"

# The agreement's and the banner's image: a BMP of one colour, whose pixels come out exact.
readonly kBanner=20C040
convert-im6.q16 -size 300x60 "xc:#$kBanner" BMP3:"$out/banner.bmp"
world=$out/world.txt
cat >"$world" <<WORLD
name Windows Test Server
version 151
agreement The rules of the windows test.
agreementimage 5 $out/banner.bmp
user 1 128 0 Marigold
user 2 0 1 Tamarind
user 3 142 2 Juniper
access FFFFFFFFFFFFFF00
WORLD

start_client() { # name [environment...]
  local name=$1
  shift
  env "$@" CORVANE_TIMEOUT=400 "$here/../tools/wine-run" "$folder/corvane.exe" >"$out/client-$name.txt" 2>&1 &
  client_pid=$!
}
quit_client() {
  key ctrl+q
  for _ in $(seq 100); do kill -0 "$client_pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$client_pid" 2>/dev/null && fail "the client did not quit"
  wait "$client_pid"
  local code=$?
  client_pid=
  [ "$code" -eq 0 ] || fail "the client ended with exit code $code"
}

window_id() { xdotool search --name "^$1\$" 2>/dev/null | head -1; }
# The frame's x y width height.
geometry() {
  local id
  id=$(window_id "$1")
  [ -n "$id" ] || return 1
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x, y, w, h}'
}
# The client area's top-left on the screen: the frames of the main, document and modal windows differ.
client_origin() { # title kind (float|document|modal)
  local g
  read -r -a g <<<"$(geometry "$1")" || return 1
  case $2 in
    float) echo $((g[0] + 3)) $((g[1] + 19)) ;;
    document) echo $((g[0] + 6)) $((g[1] + 25)) ;;
    modal) echo $((g[0] + 3)) $((g[1] + 22)) ;;
  esac
}
expect_window() { # title [seconds]
  for _ in $(seq $((${2:-20} * 5))); do
    [ -n "$(window_id "$1")" ] && { sleep 0.5; return 0; }
    sleep 0.2
  done
  fail "no window '$1' within ${2:-20} s"
  return 1
}
expect_gone() { # title [seconds]
  for _ in $(seq $((${2:-20} * 5))); do
    [ -z "$(window_id "$1")" ] && return 0
    sleep 0.2
  done
  fail "the window '$1' is still there after ${2:-20} s"
  return 1
}
shot() { sleep 0.3; import -window root "$out/$1.png"; }
# Pixels of a colour in a rectangle of a shot (screen coordinates).
count_color() { # shot x y width height RRGGBB
  convert-im6.q16 "$out/$1.png" -crop "$4x$5+$2+$3" +repage -format %c histogram:info:- |
    awk -v c="#$6" '{ for (i = 2; i <= NF; i++) if ($i == c) n += $1 + 0 } END { print n + 0 }'
}
# Pixels of any colour but white in a rectangle of a shot.
count_not_white() { # shot x y width height
  convert-im6.q16 "$out/$1.png" -crop "$4x$5+$2+$3" +repage -format %c histogram:info:- |
    awk '!/#FFFFFF/ { n += $1 + 0 } END { print n + 0 }'
}
color_at() { # shot x y: RRGGBB
  convert-im6.q16 "$out/$1.png" -crop "1x1+$2+$3" +repage -format '%[hex:p{0,0}]' info:- | cut -c1-6
}
park_mouse() { sleep 0.2; xdotool mousemove 1270 4; sleep 0.3; }
click_client() { # title kind x y (client coordinates)
  local o
  read -r -a o <<<"$(client_origin "$1" "$2")" || { fail "no window '$1' to click"; return 1; }
  xdotool mousemove $((o[0] + $3)) $((o[1] + $4)) click 1
  park_mouse
}
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 40 "$1"; sleep 0.2; }

peer_log() { tr -d '\r' <"$out/peer-$1.log"; }
logged() { # name pattern
  peer_log "$1" | grep -Eq -- "$2" || fail "$1: the peer logged no line matching '$2'"
}
await_logged() { # name pattern [seconds]
  for _ in $(seq $((${3:-20} * 5))); do
    peer_log "$1" | grep -Eq -- "$2" && return 0
    sleep 0.2
  done
  fail "$1: the peer logged no line matching '$2' within ${3:-20} s"
  return 1
}
start_peer() { # scenario name
  peer_start "$peer_exe" "$out/peer-$2.log" 120 --world "$world" --scenario "$1" --once && return 0
  fail "$2: the peer did not start"
  return 1
}

# ---- A first start: the splash, then the wizard; Finish logs in to the community server with the new name ----
start_peer old wizard || exit 1
start_client first "CORVANE_COMMUNITY_SERVER=127.0.0.1:$peer_port"
expect_window 'Corvane Connect' 60 || { cat "$out/client-first.txt"; exit 1; }
# The about box's picture (its dark blue) is up while the splash runs; the wizard comes only after it.
splash=0
for _ in $(seq 20); do
  shot splash
  splash=$(count_color splash 0 0 1280 1024 10204A)
  [ "$splash" -gt 20000 ] && break
done
[ "$splash" -gt 20000 ] || fail "no about splash on the first start"
[ -z "$(window_id 'Welcome to Corvane!')" ] || fail "the wizard came before the splash ended"
expect_window 'Welcome to Corvane!' 20 && shot wizard-welcome
key Return	# Next
key ctrl+a
type_text Wren
shot wizard-name
key Return
# The fourth swatch of the picker (its icon 130), at 50 + 35 x 3, 60 in the pane.
click_client 'Welcome to Corvane!' modal $((50 + 35 * 3 + 16)) $((60 + 16))
shot wizard-icon
key Return
shot wizard-ready
key Return	# Finish
expect_gone 'Welcome to Corvane!' 10
# A server below 150 hears the name and icon in 304 at once.
await_logged wizard '^read 304 id [0-9]+: 102 \(4 bytes\) "Wren"; 104 \(2 bytes\) = 130'
await_logged wizard '^read 300 '
sleep 1

# ---- The user list: rows of 19; a click selects one row, filled in the highlight colour ----
users_origin=$(client_origin 'Online Users' document)
read -r -a uo <<<"$users_origin"
# The list starts below the 30-pixel button bar, inside the scroller's frame.
xdotool mousemove $((uo[0] + 60)) $((uo[1] + 31 + 19 + 9)) click 1
park_mouse
shot users
hl=$(color_at users $((uo[0] + 100)) $((uo[1] + 31 + 19 + 9)))
rows=0
for y in $(seq $((uo[1] + 31)) $((uo[1] + 31 + 80))); do
  [ "$(color_at users $((uo[0] + 150)) "$y")" = "$hl" ] && rows=$((rows + 1))
done
[ "$hl" != FFFFFF ] || fail "the clicked user row is not highlighted"
[ "$rows" -eq 19 ] || fail "the selected user row is $rows pixels high, not 19"

# ---- Options: Save sends the new name, icon, options and response; Cancel sends nothing ----
key ctrl+F1
if expect_window Options 10; then
  shot options
  key ctrl+a
  type_text Robin
  # "Automatic response" on the General tab: the tab's content starts 3 inside its frame, below the 20 of tabs.
  click_client Options modal $((10 + 3 + 20 + 6)) $((10 + 20 + 3 + 189))
  click_client Options modal $((10 + 3 + 185)) $((10 + 20 + 3 + 213))
  type_text brb
  shot options-filled
  key Return	# Save, the default
  expect_gone Options 10
fi
await_logged wizard '^read 304 id [0-9]+: 102 \(5 bytes\) "Robin"; 104 \(2 bytes\) = 130; 113 \(2 bytes\) = 4; 215 \(3 bytes\) "brb"$'
key ctrl+F1
if expect_window Options 10; then
  key ctrl+a
  type_text Ignored
  key Escape	# Cancel
  expect_gone Options 10
fi
# The Disconnect button (fourth from the right) ends the session: nothing of the cancelled window came before it.
read -r -a mg <<<"$(geometry 'Corvane Connect')"
click_client 'Corvane Connect' float $((mg[2] - 8 - 5 - 3 * 28 - 12)) $((5 + 12))
await_logged wizard '^closed by the client$'
[ "$(peer_log wizard | grep -c '^read 304 ')" -eq 2 ] || fail "options: Cancel sent a 304 ($(peer_log wizard | grep '^read 304'))"
peer_log wizard | grep -q 'Ignored' && fail "options: the cancelled name reached the server"
peer_stop

# ---- A connection that stalls: its row of 39 in the tasks window, its bar, and Kill ----
python3 -c '
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(("127.0.0.1", 0)); s.listen(4)
print(s.getsockname()[1], flush=True)
c, _ = s.accept(); time.sleep(120)' >"$out/stall.port" &
stall_pid=$!
for _ in $(seq 50); do [ -s "$out/stall.port" ] && break; sleep 0.1; done
stall_port=$(head -1 "$out/stall.port")
key ctrl+k
if expect_window Connect 10; then
  type_text "127.0.0.1:$stall_port"
  key Return
fi
expect_gone Connect 10
sleep 1.5
shot tasks-row
read -r -a to <<<"$(client_origin 'Tasks \(127.0.0.1\)' document)"
# The row: its cell's last pixel row black, a row of 39 from the list's top; the bar 18 below the cell's top.
list_top=$((to[1] + 31))
[ "$(color_at tasks-row $((to[0] + 120)) $((list_top + 38)))" = 000000 ] || fail "no black line closing a row of 39"
[ "$(color_at tasks-row $((to[0] + 120)) $((list_top + 39 + 38)))" != 000000 ] || fail "a second row where one task runs"
bar=$(count_color tasks-row $((to[0] + 5)) $((list_top + 21)) 240 9 "$(color_at tasks-row $((to[0] + 8)) $((list_top + 25)))")
[ "$bar" -gt 50 ] && [ "$bar" -lt $((240 * 9)) ] || fail "the row's bar is not partly filled ($bar pixels)"
# Selected, the connection can be killed: the Kill button loses its disabled look; Begin keeps it.
xdotool mousemove $((to[0] + 120)) $((list_top + 10)) click 1
park_mouse
shot tasks-selected
kill_off=$(convert-im6.q16 "$out/tasks-row.png" -crop "24x24+$((to[0] + 3))+$((to[1] + 3))" +repage -format %# info:-)
kill_on=$(convert-im6.q16 "$out/tasks-selected.png" -crop "24x24+$((to[0] + 3))+$((to[1] + 3))" +repage -format %# info:-)
begin_off=$(convert-im6.q16 "$out/tasks-row.png" -crop "24x24+$((to[0] + 30))+$((to[1] + 3))" +repage -format %# info:-)
begin_on=$(convert-im6.q16 "$out/tasks-selected.png" -crop "24x24+$((to[0] + 30))+$((to[1] + 3))" +repage -format %# info:-)
[ "$kill_off" != "$kill_on" ] || fail "selecting the connection did not enable Kill"
[ "$begin_off" = "$begin_on" ] || fail "selecting the connection enabled Begin"
click_client 'Tasks \(127.0.0.1\)' document 15 15	# Kill
expect_window Tasks 10
shot tasks-killed
[ "$(color_at tasks-killed $((to[0] + 120)) $((list_top + 38)))" != 000000 ] || fail "the killed row is still there"
kill "$stall_pid" 2>/dev/null
stall_pid=

# ---- An agreement with an image and a text: the image at the top, the text below it ----
if start_peer world agreement; then
  key ctrl+k
  expect_window Connect 10 && { type_text "127.0.0.1:$peer_port"; key Return; }
  if expect_window Agreement 20; then
    shot agreement
    read -r -a ao <<<"$(client_origin Agreement modal)"
    read -r -a ag <<<"$(geometry Agreement)"
    # The image scroller at 62 (inside its 2-pixel frame the image), the text 10 below it.
    # Narrower than the window's least 400, the image is centred: its scroller of 304 at 48.
    [ "$(color_at agreement $((ao[0] + 48 + 2 + 5)) $((ao[1] + 62 + 2 + 5)))" = "$kBanner" ] ||
      fail "the agreement's image is not at its top"
    [ "$(count_color agreement "${ao[0]}" "${ao[1]}" 420 400 "$kBanner")" -ge $((300 * 60)) ] ||
      fail "the agreement's image is not whole"
    # Disagree, centred under the text.
    w=$((ag[2] - 6))
    h=$((ag[3] - 25))
    click_client Agreement modal $((w / 2)) $((h - 24))
    expect_gone Agreement 10
  fi
  await_logged agreement '^closed by the client$'
  peer_log agreement | grep -q '^read 121 ' && fail "agreement: Disagree agreed"
  peer_stop
fi

# ---- A server banner in the main window: the banner area, the buttons every 28 from 6, the status line ----
if start_peer no-agreement banner; then
  key ctrl+k
  expect_window Connect 10 && { type_text "127.0.0.1:$peer_port"; key Return; }
  await_logged banner '^read 300 '
  sleep 1.5
  park_mouse
  shot banner
  read -r -a bo <<<"$(client_origin 'Corvane Connect' float)"
  read -r -a bg <<<"$(geometry 'Corvane Connect')"
  cw=$((bg[2] - 8))
  [ "$cw" -eq 400 ] || fail "the main window is $cw wide for a banner of 300"
  [ "$(count_color banner "${bo[0]}" "${bo[1]}" 400 70 "$kBanner")" -eq $((300 * 60)) ] || fail "the banner is not shown whole"
  # Centred in 400: the scroller of 304 at 48, the image inside its frame.
  [ "$(color_at banner $((bo[0] + 48 + 2)) $((bo[1] + 2)))" = "$kBanner" ] || fail "the banner is not centred"
  [ "$(color_at banner $((bo[0] + 48 + 1)) $((bo[1] + 2)))" != "$kBanner" ] || fail "the banner is not centred"
  row=$((bo[1] + 64 + 5))	# below the image scroller, 5 down
  for i in 0 1 2 3 4 5 6 7 8 9; do
    [ "$(count_not_white banner $((bo[0] + 6 + 28 * i)) "$row" 24 24)" -ge 40 ] || fail "no button in slot $i from the left"
  done
  for i in 0 1 2 3; do
    [ "$(count_not_white banner $((bo[0] + 400 - 5 - 24 - 28 * i)) "$row" 24 24)" -ge 40 ] ||
      fail "no button in slot $i from the right"
  done
  # Between the left slots the white gap of 4.
  [ "$(count_not_white banner $((bo[0] + 30)) $((row + 2)) 4 20)" -eq 0 ] || fail "the buttons are not 28 apart"
  # The status line: a sunken box over the bottom 15 pixels, its top edge the shadow's grey.
  status_top=$((bo[1] + 64 + 48 - 15))
  [ "$(color_at banner $((bo[0] + 200)) "$status_top")" != FFFFFF ] || fail "no status line frame at the bottom 15"
  [ "$(color_at banner $((bo[0] + 200)) $((status_top - 1)))" = FFFFFF ] || fail "the status line is higher than 15"
  logged banner '^read 107 '
fi
quit_client
[ -n "$peer_pid" ] && peer_stop

[ "$failures" -eq 0 ] && echo "app_windows: all checks passed" || echo "app_windows: $failures failed"
[ "$failures" -eq 0 ]
