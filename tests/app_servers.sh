#!/usr/bin/env bash
# The server browser end to end, through real input, against the test peer's console server as a tracker: Ctrl+R
# opens Servers; expanding the tracker lists its three servers ("3/3", no bookmarks), rows 19 high; the search box
# filters after its pause and on Return; a double-click connects. A tracker added in the editor with an account is
# kept in the preferences without its password, which a probe finds in the credential store. Save... in the Connect
# window writes a bookmark through the save dialog; it is listed and connects with its login and password. A URL
# on the command line fills in the Connect window and sends nothing before Connect. A stalled listing is killed
# in Tasks and its row says "Closed". Screenshots are kept; texts are read back by OCR.
#   app_servers.sh CLIENT PEER CRED_PROBE
set -u
client_exe=$1
peer_exe=$2
probe_exe=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/wine-env.sh"
source "$here/peer/peer-session.sh"
out=$CORVANE_RUN/app-servers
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
  [ -n "$client_pid" ] && { kill "$client_pid" 2>/dev/null; wait "$client_pid" 2>/dev/null; }
  [ -n "$stall_pid" ] && kill "$stall_pid" 2>/dev/null
  client_pid=
}
trap stop_all EXIT

folder=$out/client
mkdir -p "$folder/Data"
cp "$client_exe" "$folder/corvane.exe"
cp "$(dirname "$client_exe")/Data/corvane.dat" "$folder/Data/"
prefs="$folder/Data/Corvane Prefs"
winfolder="Z:$(echo "$folder" | tr / '\\')"

start_client() { # name [arguments...]
  local name=$1
  shift
  CORVANE_TIMEOUT=300 "$here/../tools/wine-run" "$folder/corvane.exe" "$@" >"$out/client-$name.txt" 2>&1 &
  client_pid=$!
}
wait_client() {
  local code=0
  wait "$client_pid" || code=$?
  client_pid=
  return $code
}
quit_client() { # name
  xdotool key ctrl+q
  wait_client || fail "$1: the client's exit status $?"
}

window_ids() { xdotool search --name "^$1\$" 2>/dev/null; }
frame() { # title: x y width height of the first such window's frame
  local id
  id=$(window_ids "$1" | head -1)
  [ -n "$id" ] || return 1
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x, y, w, h}'
}
# The client area's top left on the screen, from the frame and the client area's known size: borders are even.
client_origin() { # title width height
  local f
  read -r -a f <<<"$(frame "$1")" || return 1
  local side=$(((f[2] - $2) / 2))
  echo $((f[0] + side)) $((f[1] + f[3] - $3 - side))
}
expect_window() { # title [seconds]
  for _ in $(seq $((${2:-20} * 5))); do
    [ -n "$(window_ids "$1")" ] && { sleep 0.5; return 0; }
    sleep 0.2
  done
  fail "no window '$1' within ${2:-20} s"
  return 1
}
expect_gone() { # title [seconds]
  for _ in $(seq $((${2:-20} * 5))); do
    [ -z "$(window_ids "$1")" ] && return 0
    sleep 0.2
  done
  fail "the window '$1' is still there after ${2:-20} s"
  return 1
}
shot() { sleep 0.3; import -window root "$out/$1.png"; }
park_mouse() { sleep 0.2; xdotool mousemove 1270 1010; sleep 0.3; }
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 40 -- "$1"; sleep 0.2; }

# Clicks in client coordinates of a window whose client area has the size given.
click_in() { # title width height x y [count]
  local o
  read -r -a o <<<"$(client_origin "$1" "$2" "$3")" || { fail "no window '$1' to click"; return 1; }
  xdotool mousemove $((o[0] + $4)) $((o[1] + $5)) click --repeat "${6:-1}" --delay 90 1
  park_mouse
}
# A rectangle of the last shot, in client coordinates, read by OCR as one line without blanks.
read_text() { # shot title width height x y w h
  local o
  read -r -a o <<<"$(client_origin "$2" "$3" "$4")" || return 1
  convert "$out/$1.png" -crop "$7x$8+$((o[0] + $5))+$((o[1] + $6))" +repage -resize 300% -colorspace Gray \
    "$out/$1-text.png"
  tesseract "$out/$1-text.png" - --psm 6 2>/dev/null | tr -d ' \n'
}
# Shots until the rectangle reads as the text wanted, for up to the seconds given.
await_text() { # shot title width height x y w h text [seconds]
  local got
  for _ in $(seq $((${10:-15} * 2))); do
    shot "$1"
    got=$(read_text "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8")
    [[ $got == *"${9// /}"* ]] && return 0
    sleep 0.2
  done
  fail "$1: '$2' never showed '$9' (read: $got)"
  return 1
}

peer_log() { tr -d '\r' <"$out/peer-$1.log"; }
logged() { # name pattern
  peer_log "$1" | grep -Eq -- "$2" || fail "$1: the peer logged no line matching '$2'"
}
await_logged() { # name pattern [seconds]
  for _ in $(seq $((${3:-15} * 5))); do peer_log "$1" | grep -Eq -- "$2" && return 0; sleep 0.2; done
  fail "$1: the peer never logged a line matching '$2'"
  return 1
}
connections() { peer_log "$1" | grep -Ec '^connection [0-9]+$'; }

# The Servers window's client area, as the stored block places it: 400 x 360 at 420, 200; its rows start 31 down.
SW=400 SH=360
servers_row_y() { echo $((31 + 19 * ($1 - 1) + 9)); }	# the middle of view row N
label() { read_text "$1" Servers $SW $SH $((SW - 100)) 8 70 16; }	# the count label, moved with the right edge
await_label() { await_text "$1" Servers $SW $SH $((SW - 100)) 8 70 16 "$2" "${3:-15}"; }
# The about splash: a centred picture of deep blue. It comes soon after the main window and blocks input to the
# others while it is up (3 seconds): wait for it to come, then to go.
splash_up() {
  [ "$(import -window root -crop 1x1+640+400 -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1)" = "#10204A" ]
}
wait_splash() {
  for _ in $(seq 50); do splash_up && break; sleep 0.2; done
  for _ in $(seq 100); do splash_up || return 0; sleep 0.2; done
  fail "the about splash did not go"
}
open_servers() { # name
  wait_splash
  key ctrl+r
  expect_window Servers 10
}

# ---- The peer's world and its tracker: three servers, its own first ----
printf 'Second Room|Another room for tests|127.0.0.1:1|2\nThird Room|A quiet corner|127.0.0.1:2|0\n' >"$out/list.txt"
password=Secret12
peer_start "$peer_exe" "$out/peer-main.log" 300 --world "$here/peer/world.txt" --tracker-port 0 \
  --tracker-list "$(echo "Z:$out/list.txt" | tr / '\\')" --password "$password" || { fail "the peer did not start"; exit 1; }
tracker_port=$(peer_log main | sed -nE 's/^tracker listening on 127\.0\.0\.1:([0-9]+).*/\1/p')
[ -n "$tracker_port" ] || { fail "the peer is no tracker"; exit 1; }
python3 "$here/app_servers/make_prefs.py" "$prefs" --tracker "Test Tracker=127.0.0.1:$tracker_port"

# ---- Servers: expand the tracker, rows of 19, the search, a double-click connects ----
start_client browse
expect_window 'Corvane Connect' 60 || { cat "$out/client-browse.txt"; exit 1; }
open_servers browse
shot servers-closed
click_in Servers $SW $SH 12 "$(servers_row_y 2)"	# the tracker row's triangle
await_label expanded 3/3
await_logged main '^tracker sent 3 servers$'
got=$(read_text expanded Servers $SW $SH 20 $((31 + 19)) 220 $((19 * 4)))
for want in TestTracker CorvaneTestServer SecondRoom ThirdRoom; do
  [[ $got == *"$want"* ]] || fail "expanded: the rows do not show '$want' (read: $got)"
done
[[ $(read_text expanded Servers $SW $SH 20 31 220 19) == *Bookmarks* ]] || fail "expanded: no Bookmarks row on top"
# Rows are 19 high: the band of a selected row moves by 19 pixels with Down.
click_in Servers $SW $SH 120 "$(servers_row_y 4)"
shot row-selected
key Down
shot row-next
band_top() { # shot: the first row of pixels, from the top of the tree, that the highlight fills
  local o
  read -r -a o <<<"$(client_origin Servers $SW $SH)"	# x 22: right of the triangles, left of every icon
  # The band: the first run of 10 or more pixels of one colour other than white (the focus ring is thinner).
  convert "$out/$1.png" -crop "1x200+$((o[0] + 22))+$((o[1] + 31))" +repage txt:- |
    awk 'NR > 1 { split($1, p, /[,:]/); c = $3
      if (c == last) { run++; next }
      if (run >= 10 && last != "#FFFFFF") { print start, run; exit }
      last = c; run = 1; start = p[2] }'
}
read -r t1 h1 <<<"$(band_top row-selected)"
read -r t2 h2 <<<"$(band_top row-next)"
if [ -n "${t1:-}" ] && [ -n "${t2:-}" ]; then
  [ $((t2 - t1)) -eq 19 ] || fail "rows: the selection moved by $((t2 - t1)) pixels, not 19"
  [ "$h1" -eq 18 ] && [ "$h2" -eq 18 ] || fail "rows: selection bands of $h1 and $h2 pixels, not 18 (19 less the line)"
else
  fail "rows: no selection band found"
fi
# The search: a pause after typing, or Return at once.
click_in Servers $SW $SH 180 15
type_text room
await_label searched 2/3 5
key ctrl+a BackSpace Return
await_label unsearched 3/3 5
type_text "-second"
key Return
await_label negated 2/3 3
key ctrl+a BackSpace Return
await_label cleared 3/3 5
# A double-click on the world's own server connects to it.
click_in Servers $SW $SH 120 "$(servers_row_y 3)" 2
await_logged main '^read 107 id [0-9]+: 160 \(2 bytes\) = 151$'
expect_window Agreement 20
shot connected
quit_client browse

# ---- A tracker added in the editor with an account: the block keeps it, the credential store its password ----
start_client editor
expect_window 'Corvane Connect' 60
open_servers editor
click_in Servers $SW $SH 42 15	# Add Tracker
expect_window 'New Account' 10
EW=276
click_in 'New Account' $EW 115 170 34
type_text "My Tracker"
click_in 'New Account' $EW 115 170 64
type_text "127.0.0.1:9"
click_in 'New Account' $EW 115 16 97	# the disclosure button: the account boxes show
for _ in $(seq 50); do read -r -a f <<<"$(frame 'New Account')"; [ "${f[3]:-0}" -gt 282 ] && break; sleep 0.1; done
[ "${f[3]:-0}" -gt 282 ] || fail "editor: the disclosure button did not open the account boxes"
click_in 'New Account' $EW 282 40 164	# Account
click_in 'New Account' $EW 282 170 196
type_text kim
click_in 'New Account' $EW 282 170 226
type_text "Pw4Tracker"
shot editor
key Return
expect_gone 'New Account' 10
shot editor-saved
quit_client editor
python3 "$here/app_session/check_prefs.py" "$prefs" --secret Pw4Tracker >"$out/prefs-editor.txt" ||
  fail "editor: the preferences file: $(grep FAIL "$out/prefs-editor.txt")"
grep -q "^tracker 'Test Tracker' '127.0.0.1:$tracker_port' login '' account 0$" "$out/prefs-editor.txt" ||
  fail "editor: the first tracker is not kept as it was"
grep -q "^tracker 'My Tracker' '127.0.0.1:9' login 'kim' account 1$" "$out/prefs-editor.txt" ||
  fail "editor: the new tracker is not in the block: $(grep '^tracker' "$out/prefs-editor.txt")"
probe() { CORVANE_TIMEOUT=30 "$here/../tools/wine-run" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
probe "Corvane tracker 127.0.0.1:9/kim" Pw4Tracker >"$out/probe-tracker.txt" ||
  fail "editor: the credential store does not hold the tracker's password ($(cat "$out/probe-tracker.txt"))"
probe --delete "Corvane tracker 127.0.0.1:9/kim"

# ---- Save... a bookmark through the save dialog, then connect with it from Servers ----
start_client bookmark
expect_window 'Corvane Connect' 60
wait_splash
key ctrl+k
expect_window Connect 10
CW=340 CH=226
for box in "93 127.0.0.1:$peer_port" "123 ann" "153 $password"; do
  click_in Connect $CW $CH 210 "${box%% *}"
  key ctrl+a BackSpace
  type_text "${box#* }"
done
click_in Connect $CW $CH 45 203	# Save...
expect_window 'Save Bookmark As:' 10
shot save-dialog
key ctrl+a
type_text "$winfolder\\Bookmarks\\Home.cbm"
key Return
for _ in $(seq 50); do [ -f "$folder/Bookmarks/Home.cbm" ] && break; sleep 0.2; done
[ -f "$folder/Bookmarks/Home.cbm" ] || fail "bookmark: no Home.cbm in the Bookmarks folder"
expect_window Connect 5	# Save... keeps the window open
key Escape
expect_gone Connect 10
size=$(stat -c %s "$folder/Bookmarks/Home.cbm" 2>/dev/null || echo 0)
[ "$size" -eq 460 ] || fail "bookmark: Home.cbm holds $size bytes, not 460"
grep -q "$password" "$folder/Bookmarks/Home.cbm" && fail "bookmark: the password is in the file"
probe "Corvane bookmark 127.0.0.1:$peer_port/ann" "$password" >"$out/probe-bookmark.txt" ||
  fail "bookmark: the credential store does not hold its password ($(cat "$out/probe-bookmark.txt"))"
key ctrl+r
expect_window Servers 10
await_text bookmarks Servers $SW $SH 20 $((31 + 19)) 220 19 Home 5
seen=$(connections main)
click_in Servers $SW $SH 120 "$(servers_row_y 2)" 2
for _ in $(seq 75); do [ "$(connections main)" != "$seen" ] && break; sleep 0.2; done
await_logged main "^read 107 id [0-9]+: 105 \\(3 bytes\\) \"ann\"; 106 \\(${#password} bytes, matches once inverted\\); 160"
expect_window Agreement 20
quit_client bookmark
probe --delete "Corvane bookmark 127.0.0.1:$peer_port/ann"

# ---- A URL on the command line: the Connect window filled in, nothing sent before Connect ----
seen=$(connections main)
start_client url "corvane://visitor@127.0.0.1:$peer_port/Files"
expect_window Connect 60
for _ in $(seq 10); do	# two seconds of watching: no connection comes before Connect
  [ "$(connections main)" = "$seen" ] || { fail "url: the client connected before Connect"; break; }
  sleep 0.2
done
shot url
got=$(read_text url Connect $CW $CH 100 80 220 26)
[[ $got == *"127.0.0.1:$peer_port"* ]] || fail "url: the address box shows '$got'"
got=$(read_text url Connect $CW $CH 100 110 220 26)
[[ $got == *visitor* ]] || fail "url: the login box shows '$got'"
key Return
expect_gone Connect 10
for _ in $(seq 75); do [ "$(connections main)" != "$seen" ] && break; sleep 0.2; done
[ "$(connections main)" != "$seen" ] || fail "url: Connect did not connect"
expect_window Agreement 20
quit_client url

# ---- A stalled listing: its row in Tasks, killed there, and the tracker's row says "Closed" ----
stall_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(5)
held = []
end = time.time() + 200
s.settimeout(1)
while time.time() < end:
    try:
        c, _ = s.accept()
        held.append(c)  # reads nothing, answers nothing
    except socket.timeout:
        pass
' "$stall_port" &
stall_pid=$!
python3 "$here/app_servers/make_prefs.py" "$prefs" --tracker "Stall=127.0.0.1:$stall_port"
rm -rf "$folder/Bookmarks"	# the tracker's row comes second again
start_client stall
expect_window 'Corvane Connect' 60
open_servers stall
click_in Servers $SW $SH 12 "$(servers_row_y 2)"
await_text stalled-row Servers $SW $SH 200 $((31 + 19)) 200 19 Connecting 10
# The tasks window is 270 wide at the right; its rows start under its 30-high button bar.
TW=270 TH=210
await_text stalled-task Tasks $TW $TH 0 31 $TW 39 'ListingTracker' 10
click_in Tasks $TW $TH 100 50	# select the row
click_in Tasks $TW $TH 15 15	# Kill
await_text killed Servers $SW $SH 200 $((31 + 19)) 200 19 Closed 10
quit_client stall

peer_stop
[ $failures -eq 0 ] && echo "app_servers: all passed" || echo "app_servers: $failures failed (screenshots in $out)"
[ $failures -eq 0 ]
