#!/usr/bin/env bash
# The server browser end to end, through real input, against the test peer's console server as a tracker: Ctrl+R
# opens Servers; expanding the tracker lists its three servers ("3/3", no bookmarks), rows 19 high; the search box
# filters after its pause and on Return; Connect opens the Connect window filled in; a double-click connects. A
# tracker added in the editor with an account is kept in the preferences without its password, which a probe finds
# in the credential store, and is listed again after a restart. Save... in the Connect window writes a bookmark
# through the save dialog, byte for byte as the record's table says; it is listed and connects with its login and
# password. A URL on the command line fills in the Connect window and sends nothing before Connect. A stalled
# listing is killed in Tasks and its row says "Closed". Screenshots are kept; texts are read back by OCR.
#   app_servers.sh CLIENT PEER CRED_PROBE
set -u
client_exe=$1
peer_exe=$2
probe_exe=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
stall_pid=
at_exit() {
  peer_stop
  [ -n "$stall_pid" ] && kill "$stall_pid" 2>/dev/null
}

program=$out/client
mkdir -p "$program/Data"
cp "$client_exe" "$program/corvane.exe"
cp "$(dirname "$client_exe")/Data/corvane.dat" "$program/Data/"
prefs="$program/Data/Corvane Prefs"
winfolder="Z:$(echo "$program" | tr / '\\')"

# The about splash: a centred picture of deep blue, up for its first seconds after the main window; while its modal
# loop runs the client takes no input.
splash_up() {
  [ "$(import -window root -crop 1x1+640+400 -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1)" = "#10204A" ]
}
start_client() { # name [arguments...]
  local name=$1
  shift
  start_program "client-$name" "$program/corvane.exe" "$@"
  await_window 'Corvane Connect' || die "$name: no main window"
  # Only waited for here, that no input goes to its modal loop (tests/app_windows.sh checks the splash itself); on a
  # loaded machine it may come and go between two looks.
  poll 30 splash_up || echo "note: $name: the about splash came and went unseen"
  await not splash_up || fail "$name: the about splash did not go"
}
quit_client() { # name
  key ctrl+q
  wait_exit "$pid" || { fail "$1: the client did not quit"; stop_program; return 1; }
  [ "$exit_code" -eq 0 ] || fail "$1: the client's exit status $exit_code"
}

# The origin on a window's client area, from its frame and the client area's known size: the side borders are
# alike and the bottom one is as wide.
client_origin() { # title width height
  local f
  f=($(window_frame "$1")) || { fail "no window '$1'"; return 1; }
  local side=$(((f[2] - $2) / 2))
  ox=$((f[0] + side)) oy=$((f[1] + f[3] - $3 - side))
}
park_mouse() { xdotool mousemove 1270 1010; }
click_in() { # title width height x y [count]
  client_origin "$1" "$2" "$3" || return 1
  if [ "${6:-1}" -gt 1 ]; then clicks "$4" "$5" "$6"; else click "$4" "$5"; fi
  park_mouse
}

# A rectangle of a shot, origin-relative, read by OCR as one line without blanks.
read_text() { # shot x y w h
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -resize 300% -colorspace Gray \
    "$out/$1-text.png"
  tesseract "$out/$1-text.png" - --psm 6 2>/dev/null | tr -d ' \n'
}
reads() { # shot x y w h text
  local got
  got=$(read_text "$1" "$2" "$3" "$4" "$5")
  [[ $got == *"${6// /}"* ]] || fail "$1: the screen reads '$got', not '$6'"
}
# Shots of the window until the rectangle reads as the text.
shows_text() { # shot title width height x y w h text
  client_origin "$2" "$3" "$4" || return 1
  shows "$1" reads "$1" "$5" "$6" "$7" "$8" "$9"
}

peer_log() { tr -d '\r' <"$out/peer-$1.log"; }
peer_logged() { peer_log "$1" | grep -Eq -- "$2"; }
await_logged() { # name pattern
  await peer_logged "$1" "$2" && return 0
  fail "$1: the peer logged no line matching '$2'"
}
connections() { peer_log "$1" | grep -Ec '^connection [0-9]+$'; }
connected_since() { [ "$(connections "$1")" != "$2" ]; }	# name count

# The Servers window's client area, as the stored block places it: 400 x 360 at 420, 200; its rows start 31 down.
SW=400 SH=360
row_y() { echo $((31 + 19 * ($1 - 1) + 9)); }	# the middle of view row N
servers_label() { shows_text "$1" Servers $SW $SH $((SW - 100)) 8 70 16 "$2"; }	# the count, at the right edge
open_servers() {
  key ctrl+r
  await_window Servers
}

# ---- The peer's world and its tracker: three servers, its own first ----
printf 'Second Room|Another room for tests|127.0.0.1:1|2\nThird Room|A quiet corner|127.0.0.1:2|0\n' >"$out/list.txt"
password=Secret12
peer_start "$peer_exe" "$out/peer-main.log" 900 --world "$here/peer/world.txt" --tracker-port 0 \
  --tracker-list "$(echo "Z:$out/list.txt" | tr / '\\')" --password "$password" || die "the peer did not start"
tracker_port=$(peer_log main | sed -nE 's/^tracker listening on 127\.0\.0\.1:([0-9]+).*/\1/p')
[ -n "$tracker_port" ] || die "the peer is no tracker"
python3 "$here/app_servers/make_prefs.py" "$prefs" --tracker "Test Tracker=127.0.0.1:$tracker_port"

# ---- Servers: expand the tracker, rows of 19, the search, Connect and a double-click ----
start_client browse
open_servers
shot servers-closed
click_in Servers $SW $SH 12 "$(row_y 2)"	# the tracker row's triangle
servers_label expanded 3/3
await_logged main '^tracker sent 3 servers$'
rows_listed() {
  local got want
  got=$(read_text expanded 20 $((31 + 19)) 220 $((19 * 4)))
  for want in TestTracker CorvaneTestServer SecondRoom ThirdRoom; do
    [[ $got == *"$want"* ]] || fail "expanded: the rows do not show '$want' (read: $got)"
  done
  reads expanded 20 31 220 19 Bookmarks
}
shows expanded rows_listed
# Rows are 19 high: the band of a selected row moves by 19 pixels with Down.
band_top() { # shot: the first row of pixels of the tree that the highlight fills, and its height
  # x 22: right of the triangles, left of every icon. The band: the first run of 10 or more pixels of one colour
  # other than white (the focus ring is thinner).
  convert "$out/$1.png" -crop "1x200+$((ox + 22))+$((oy + 31))" +repage txt:- |
    awk 'NR > 1 { split($1, p, /[,:]/); c = $3
      if (c == last) { run++; next }
      if (run >= 10 && last != "#FFFFFF") { print start, run; exit }
      last = c; run = 1; start = p[2] }'
}
band_at() { # shot top (any: the first band)
  local t h
  read -r t h <<<"$(band_top "$1")"
  [ -n "${t:-}" ] && { [ "$2" = any ] || [ "$t" -eq "$2" ]; } && [ "${h:-0}" -eq 18 ] ||
    fail "$1: a selection band at ${t:-none}, ${h:-0} high, not at $2, 18 high (19 less the line)"
}
click_in Servers $SW $SH 120 "$(row_y 4)"
shows row-selected band_at row-selected any
read -r first _ <<<"$(band_top row-selected)"
key Down
shows row-next band_at row-next $((${first:-0} + 19))
# The search: a pause after typing, or Return at once.
click_in Servers $SW $SH 180 15
type_text room
servers_label searched 2/3
key ctrl+a BackSpace Return
servers_label unsearched 3/3
key minus
type_text second
key Return
servers_label negated 2/3
key ctrl+a BackSpace Return
servers_label cleared 3/3
# Connect with the world's own server selected: the Connect window filled in with its address; nothing sent.
CW=340 CH=226
seen=$(connections main)
click_in Servers $SW $SH 120 "$(row_y 3)"
click_in Servers $SW $SH 15 15
await_window Connect
client_origin Connect $CW $CH
shows connect-filled reads connect-filled 100 80 220 26 "127.0.0.1:$peer_port"
connected_since main "$seen" && fail "connect: the Connect button connected"
key Escape
await_no_window Connect
# A double-click on it connects.
click_in Servers $SW $SH 120 "$(row_y 3)" 2
await_logged main '^read 107 id [0-9]+: 160 \(2 bytes\) = 151$'
await_window Agreement
shot connected
quit_client browse

# ---- A tracker added in the editor with an account: the block keeps it, the credential store its password ----
start_client editor
open_servers
click_in Servers $SW $SH 42 15	# Add Tracker
await_window 'New Account'
EW=276
click_in 'New Account' $EW 115 170 34
type_text "My Tracker"
click_in 'New Account' $EW 115 170 64
type_text "127.0.0.1:9"
click_in 'New Account' $EW 115 16 97	# the disclosure button: the account boxes show
opened() { local f; f=($(window_frame 'New Account')) && [ "${f[3]}" -gt 282 ]; }
await opened || fail "editor: the disclosure button did not open the account boxes"
click_in 'New Account' $EW 282 40 164	# Account
click_in 'New Account' $EW 282 170 196
type_text kim
click_in 'New Account' $EW 282 170 226
type_text "Pw4Tracker"
shot editor
key Return
await_no_window 'New Account'
shot editor-saved
quit_client editor
python3 "$here/app_session/check_prefs.py" "$prefs" --secret Pw4Tracker >"$out/prefs-editor.txt" ||
  fail "editor: the preferences file: $(grep FAIL "$out/prefs-editor.txt")"
grep -q "^tracker 'Test Tracker' '127.0.0.1:$tracker_port' login '' account 0$" "$out/prefs-editor.txt" ||
  fail "editor: the first tracker is not kept as it was"
grep -q "^tracker 'My Tracker' '127.0.0.1:9' login 'kim' account 1$" "$out/prefs-editor.txt" ||
  fail "editor: the new tracker is not in the block: $(grep '^tracker' "$out/prefs-editor.txt")"
probe() { CORVANE_TIMEOUT=60 "$here/../tools/wine-run" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
probe "Corvane tracker 127.0.0.1:9/kim" Pw4Tracker >"$out/probe-tracker.txt" ||
  fail "editor: the credential store does not hold the tracker's password ($(cat "$out/probe-tracker.txt"))"
probe --delete "Corvane tracker 127.0.0.1:9/kim"

# ---- Save... a bookmark through the save dialog, then connect with it from Servers ----
start_client bookmark
open_connect
client_origin Connect $CW $CH
for box in "93 127.0.0.1:$peer_port" "123 ann" "153 $password"; do
  click "210" "${box%% *}"
  key ctrl+a BackSpace
  type_text "${box#* }"
done
click 45 203	# Save...
park_mouse
await_window 'Save Bookmark As:'
poll 10 has_focus 'Save Bookmark As:'	# the dialog's own field may hold the X focus instead
shot save-dialog
key ctrl+a
type_text "$winfolder\\Bookmarks\\Home.cbm"
key Return
saved() { [ -f "$program/Bookmarks/Home.cbm" ]; }
await saved || fail "bookmark: no Home.cbm in the Bookmarks folder"
await_no_window 'Save Bookmark As:'
await_window Connect	# Save... keeps the window open
poll 10 has_focus Connect
key Escape
await_no_window Connect
python3 "$here/app_servers/check_bookmark.py" "$program/Bookmarks/Home.cbm" --address "127.0.0.1:$peer_port" \
  --login ann >"$out/bookmark-check.txt" || fail "bookmark: Home.cbm: $(grep FAIL "$out/bookmark-check.txt")"
grep -q "$password" "$program/Bookmarks/Home.cbm" && fail "bookmark: the password is in the file"
probe "Corvane bookmark 127.0.0.1:$peer_port/ann" "$password" >"$out/probe-bookmark.txt" ||
  fail "bookmark: the credential store does not hold its password ($(cat "$out/probe-bookmark.txt"))"
open_servers
# Kept over the restart: both trackers below the bookmark.
restarted() {
  local got
  got=$(read_text bookmarks 20 $((31 + 19)) 220 $((19 * 3)))
  for want in Home TestTracker MyTracker; do
    [[ $got == *"$want"* ]] || fail "bookmarks: the rows do not show '$want' (read: $got)"
  done
}
client_origin Servers $SW $SH
shows bookmarks restarted
seen=$(connections main)
click_in Servers $SW $SH 120 "$(row_y 2)" 2
await connected_since main "$seen" || fail "bookmark: the double-click did not connect"
await_logged main "^read 107 id [0-9]+: 105 \\(3 bytes\\) \"ann\"; 106 \\(${#password} bytes, matches once inverted\\); 160"
await_window Agreement
quit_client bookmark
probe --delete "Corvane bookmark 127.0.0.1:$peer_port/ann"

# ---- A URL on the command line: the Connect window filled in, nothing sent before Connect ----
seen=$(connections main)
start_program client-url "$program/corvane.exe" "corvane://visitor@127.0.0.1:$peer_port/Files"
await_window Connect || die "url: no Connect window"
poll 2 connected_since main "$seen" && fail "url: the client connected before Connect"
client_origin Connect $CW $CH
url_filled() {
  reads url 100 80 220 26 "127.0.0.1:$peer_port"
  reads url 100 110 220 26 visitor
}
shows url url_filled
await_focus Connect
key Return
await_no_window Connect
await connected_since main "$seen" || fail "url: Connect did not connect"
await_window Agreement
quit_client url
peer_stop

# ---- A stalled listing: its row in Tasks, killed there, and the tracker's row says "Closed" ----
python3 -c '
import socket, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(5)
print(s.getsockname()[1], flush=True)
held = []
end = time.time() + 300
s.settimeout(1)
while time.time() < end:
    try:
        c, _ = s.accept()
        held.append(c)  # reads nothing, answers nothing
    except socket.timeout:
        pass' >"$out/stall.port" &
stall_pid=$!
stall_listening() { [ -s "$out/stall.port" ]; }
await stall_listening || die "the stalling tracker did not start"
python3 "$here/app_servers/make_prefs.py" "$prefs" --tracker "Stall=127.0.0.1:$(head -1 "$out/stall.port")"
rm -rf "$program/Bookmarks"	# the tracker's row comes second again
start_client stall
open_servers
click_in Servers $SW $SH 12 "$(row_y 2)"
shows_text stalled-row Servers $SW $SH 200 $((31 + 19)) 200 19 Connecting
# The tasks window is 270 wide at the right; its rows start under its 30-high button bar.
TW=270 TH=210
shows_text stalled-task Tasks $TW $TH 0 31 $TW 39 ListingTracker
click_in Tasks $TW $TH 100 50	# select the row
click_in Tasks $TW $TH 15 15	# Kill
shows_text killed Servers $SW $SH 200 $((31 + 19)) 200 19 Closed
quit_client stall
finish
