#!/usr/bin/env bash
# Chat, messages, users and accounts end to end, through real input, against the test peer's console server:
# public chat with Return and Alt+Return and the server's 106 in the transcript; a typed text of 2,049 bytes refused
# with box 132 and kept, then sent at 2,048; the user list's type-ahead, a row of flags 0x000F in pale red with its
# three icons, Get Info, and Alt-click Disconnect through box 149; a double-click and Send (108), the answer (104)
# and R to reply with the quote; Ctrl+F4 on a user, private chat, the subject dialog (120) and the 119 title, members
# coming (117) and going (118), a user dragged in (113) and Ctrl+W (116); invitations accepted (115) and declined
# (114); a broadcast and the 355 box; a user of a 100-byte name joining and leaving (301, 302), the transcript saved by
# Ctrl+S; New User and Save (350); Open User and Save untouched (353, 106 = 0x00); New User with texts typed past 31
# bytes; the hidden box's scramble code and "123": a line goes out scrambled and comes back shown plain.
# What the peer read is checked in its log, what the screen shows in screenshots (texts by OCR).
#   app_chat.sh CLIENT PEER
set -u
client_exe=$1
peer_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=app-chat
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
at_exit() { peer_stop; }

program=$out/client
mkdir -p "$program/Data"
cp "$client_exe" "$program/corvane.exe"
cp "$(dirname "$client_exe")/Data/corvane.dat" "$program/Data/"

server='Chat Test Server'
world=$out/world.txt
cat >"$world" <<WORLD
name $server
version 151
user 1 128 0 Ada
user 2 0 0 Robert
user 3 142 0 Abbot
user 4 191 0 Bonnie
user 5 128 15 Flagged
access FFFFFFFFFFFFFF00
account ada lovelace 60700C0000000000 Ada
WORLD
push=$out/push.txt
: >"$push"
pushing() { printf '%s\n' "$*" | tr ' ' '\t' >>"$push"; }	# fields separated by blanks here, tabs on the line

peer_log() { tr -d '\r' <"$out/peer.log"; }
peer_logged() { peer_log | grep -Eq -- "$1"; }
await_logged() { # pattern
  await peer_logged "$1" && return 0
  fail "the peer logged no line matching '$1'"
}
count_logged() { peer_log | grep -Ec -- "$1"; }

# Client areas: documents 6, 25 into their frame, modal windows 3, 22.
doc_origin() { origin_at "$1" 6 25; }
modal_origin() { origin_at "$1" 3 22; }
park_mouse() { xdotool mousemove 1270 4; }
click_doc() { doc_origin "$1" && click "$2" "$3"; park_mouse; }	# title x y
click_modal() { modal_origin "$1" && click "$2" "$3"; park_mouse; }
# Pixels of any colour but white in an origin-relative rectangle of a shot.
count_not_white() { # shot x y width height
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -format %c histogram:info:- |
    awk '!/#FFFFFF/ { n += $1 + 0 } END { print n + 0 }'
}
# An origin-relative rectangle read by OCR, as one line without blanks.
read_text() { # shot x y width height
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -resize 300% -colorspace Gray \
    "$out/$1-ocr.png"
  tesseract "$out/$1-ocr.png" - --psm 6 2>/dev/null | tr -d ' \n'
}

users='Online Users'
row_y() { echo $((31 + 19 * ($1 - 1) + 9)); }	# the middle of the user list's row
public="Chat \\(127\\.0\\.0\\.1\\)"	# titled with the address typed

# ---- Start, the wizard declined, and the login ----
peer_start "$peer_exe" "$out/peer.log" 900 --world "$world" --scenario no-agreement --once --push "$push" ||
  die "the peer did not start"
start_program client "$program/corvane.exe"
await_window 'Corvane Connect' || die "no main window"
await_window 'Welcome to Corvane!' && activate 'Welcome to Corvane!' && key Escape
await_no_window 'Welcome to Corvane!'
activate 'Corvane Connect'
open_connect || die "no Connect window"
type_text "127.0.0.1:$peer_port"
key Return
await_no_window Connect
await_logged '^read 300 '
shot connected
await_window "$public" || die "the chat window was not retitled"

await_window "$users"

# ---- Public chat: Return, Alt+Return, and the server's text in the transcript ----
activate "$public"
type_text 'hello there'
key Return
await_logged '^read 105 id [0-9]+: 101 \(11 bytes\) "hello there"$'
await_logged '^sent 106 '
doc_origin "$public"
echoed() { [[ $(read_text public-echo 5 5 330 135) == *hellothere* ]] || fail "the echoed line is not in the transcript"; }
shows public-echo echoed
type_text waves
key alt+Return
await_logged '^read 105 id [0-9]+: 109 \(2 bytes\) = 1; 101 \(5 bytes\) "waves"$'

# A text of 2,049 bytes is refused with box 132 and stays in the entry: one byte less goes out whole.
xdotool key --repeat 2049 --delay 2 a
key Return
await_window Chat && shot too-long
key Return
await_no_window Chat
peer_logged '101 \(2049 bytes\)' && fail "a text of 2,049 bytes went out"
activate "$public"
key BackSpace Return
await_logged '^read 105 id [0-9]+: 101 \(2048 bytes\) "a{2048}"$'

# ---- The user list: type-ahead, the flags' row, Get Info, Alt-click Disconnect ----
activate "$users"
type_text bo	# "Abbot", the third, is the first whose name holds it
doc_origin "$users"
abbot_selected() {
  [ "$(pixel users-bo 100 "$(row_y 3)")" != FFFFFF ] || fail "typing 'bo' did not select Abbot"
  [ "$(pixel users-bo 100 "$(row_y 4)")" = FFFFFF ] || fail "typing 'bo' selected Bonnie too"
}
shows users-bo abbot_selected
flags_row() {
  [ "$(count_color users-flags 36 "$((31 + 19 * 4))" 60 19 EE7777)" -gt 20 ] || fail "Flagged is not drawn in pale red"
  local icons plain
  icons=$(count_not_white users-flags 100 "$((31 + 19 * 4 + 2))" 70 16)
  plain=$(count_not_white users-flags 100 "$((31 + 2))" 70 16)
  [ "$icons" -gt $((plain + 150)) ] || fail "Flagged's row has not its three icons ($icons against $plain)"
}
shows users-flags flags_row
click_doc "$users" 69 15	# Get Client Info for the selected Abbot
await_logged '^read 303 id [0-9]+: 103 \(2 bytes\) = 3$'
await_window Abbot
activate "$users"
click_doc "$users" 60 "$(row_y 2)"	# Robert
doc_origin "$users"
xdotool keydown alt
click 185 15
xdotool keyup alt
park_mouse
await_window 'Disconnect User' && shot disconnect-box
key Return	# its first button
await_logged '^read 110 id [0-9]+: 103 \(2 bytes\) = 2; 113 \(2 bytes\) = 1$'

# ---- Private messages: a double-click and Send; the answer, and R replies with its text quoted ----
activate "$users"
doc_origin "$users"
clicks 60 "$(row_y 1)" 2
park_mouse
await_window 'Send Message' && await_focus 'Send Message'
type_text 'Hi Ada'
click_modal 'Send Message' 190 243
await_logged '^read 108 id [0-9]+: 103 \(2 bytes\) = 1; 113 \(2 bytes\) = 1; 101 \(6 bytes\) "Hi Ada"$'
answer='Private message from: Ada'
await_window "$answer" && shot message
activate "$answer"
key r
await_window 'Send Message' && await_focus 'Send Message'
type_text Thanks
click_modal 'Send Message' 190 $((243 + 70))	# the quote makes the dialog 70 taller
await_logged '^read 108 id [0-9]+: .*101 \(6 bytes\) "Thanks"; 214 \(27 bytes\) "Thank you for your message\."$'
await_no_window "$answer"

# ---- Private chat: Ctrl+F4 on a user, text, the subject, members coming and going, a user dropped, Ctrl+W ----
activate "$users"
click_doc "$users" 60 "$(row_y 1)"
key ctrl+F4
await_logged '^read 112 id [0-9]+: 103 \(2 bytes\) = 1$'
await_window 'Private Chat' && await_focus 'Private Chat'
type_text 'in private'
key Return
await_logged '^read 105 id [0-9]+: 114 \(2 bytes\) = 7; 101 \(10 bytes\) "in private"$'
click_doc 'Private Chat' 280 200	# the subject line
await_window 'Chat Subject' && await_focus 'Chat Subject'
type_text Plans
key Return
await_logged '^read 120 id [0-9]+: 114 \(2 bytes\) = 7; 115 \(5 bytes\) "Plans"$'
private='Private Chat:  Plans'
await_window "$private" || fail "the 119 did not title the chat"
member_rows() { # shot: the member list's rows with a name drawn
  local n=0 r
  for r in 1 2 3; do
    [ "$(count_not_white "$1" 396 $((28 + 1 + 19 * (r - 1) + 3)) 100 12)" -gt 10 ] && n=$((n + 1))
  done
  echo $n
}
doc_origin "$private"
rows_are() { [ "$(member_rows "$1")" -eq "$2" ] || fail "$1: $(member_rows "$1") members listed, expected $2"; }
shows chat-one rows_are chat-one 1
text_before=$(count_not_white chat-one 5 5 330 135)
pushing 117 114=7 103=2 104=0 112=0 102:Robert
shows chat-joined rows_are chat-joined 2
pushing 118 114=7 103=2
shows chat-left rows_are chat-left 1
[ "$(count_not_white chat-left 5 5 330 135)" -ge "$text_before" ] || fail "the transcript lost text"
# Bonnie dragged from the user list onto the chat is invited; the peer lets her in (117). Both windows open
# centred: the chat is moved below the list first, by its title bar.
cf=($(window_frame "$private"))
xdotool mousemove $((cf[0] + 100)) $((cf[1] + 10)) mousedown 1 mousemove $((cf[0] + 100)) $((cf[1] + 60)) sleep 0.2 \
  mousemove $((cf[0] + 100)) 660 sleep 0.2 mouseup 1
park_mouse
moved_down() { [ "$(window_frame "$private" | cut -d' ' -f2)" -ge 640 ]; }
await moved_down || fail "the private chat was not moved below the user list"
uf=($(window_frame "$users")) cf=($(window_frame "$private"))
# A point of the chat's transcript that the user list, brought to the front, does not cover.
inside_users() { [ "$1" -ge "${uf[0]}" ] && [ "$1" -lt $((uf[0] + uf[2])) ] && [ "$2" -ge "${uf[1]}" ] &&
  [ "$2" -lt $((uf[1] + uf[3])) ]; }
drop=()
for dx in 20 120 220 320; do
  for dy in 20 70 120; do
    [ ${#drop[@]} -eq 0 ] && ! inside_users $((cf[0] + 6 + dx)) $((cf[1] + 25 + dy)) &&
      drop=($((cf[0] + 6 + dx)) $((cf[1] + 25 + dy)))
  done
done
[ ${#drop[@]} -eq 2 ] || die "the user list covers the private chat's transcript"
activate "$users"
ox=0 oy=0
drag $((uf[0] + 6 + 60)) $((uf[1] + 25 + $(row_y 4))) "${drop[0]}" "${drop[1]}" 12
park_mouse
await_logged '^read 113 id [0-9]+: 103 \(2 bytes\) = 4; 114 \(2 bytes\) = 7$'
doc_origin "$private"
shows chat-dropped rows_are chat-dropped 2
activate "$private"
key ctrl+w
await_logged '^read 116 id [0-9]+: 114 \(2 bytes\) = 7$'
await_no_window "$private"

# ---- Invitations: Chat joins (115), Decline declines (114) ----
pushing 113 114=9 103=3 102:Abbot
await_window 'Chat Invitation' && await_focus 'Chat Invitation'
shot invitation
key Return	# Chat
await_logged '^read 115 id [0-9]+: 114 \(2 bytes\) = 9$'
await_window 'Private Chat'
pushing 113 114=10 103=1 102:Ada
await_window 'Chat Invitation' && await_focus 'Chat Invitation'
key Escape	# Decline
await_logged '^read 114 id [0-9]+: 114 \(2 bytes\) = 10$'
await_no_window 'Chat Invitation'
activate 'Private Chat'
key ctrl+w
await_logged '^read 116 id [0-9]+: 114 \(2 bytes\) = 9$'

# ---- A broadcast, and the 355 the server sends back in a box ----
activate 'Corvane Connect'
key ctrl+b
await_window Broadcast && await_focus Broadcast
type_text 'To all'
click_modal Broadcast 190 243
await_logged '^read 355 id [0-9]+: 101 \(6 bytes\) "To all"$'
await_window 'Administrator Message' && shot broadcast-box
key Return
await_no_window 'Administrator Message'

# ---- A 100-byte name: its join line whole, a change of its flags alone no line, its leave line as listed ----
long_name=$(printf 'Wanderer%.0s' {1..12})Wand
listed_name=${long_name:0:63}	# what the list keeps of a name
user_rows() { # shot: the user list's rows with a name drawn
  local n=0 r
  for r in 1 2 3 4 5 6 7; do
    [ "$(count_not_white "$1" 36 $((31 + 19 * (r - 1) + 3)) 100 12)" -gt 10 ] && n=$((n + 1))
  done
  echo $n
}
listed() { [ "$(user_rows "$1")" -eq "$2" ] || fail "$1: $(user_rows "$1") users listed, expected $2"; }
activate "$users"
doc_origin "$users"
shot long-before
before=$(user_rows long-before)
pushing 301 103=20 104=0 112=0 102:$long_name
shows long-joined listed long-joined $((before + 1))
pushing 301 103=20 104=0 112=1 102:$long_name	# its flags alone
pushing 302 103=20
shows long-left listed long-left "$before"
activate "$public"
transcript=$out/transcript.txt
key ctrl+s
await_window 'Save Text As' || die "Ctrl+S in the chat opened no save dialog"
# Under Wine the X focus can stay on the chat window below the system's dialog; the keys still reach the dialog,
# which Windows holds active, once it is drawn.
shot save-dialog
type_text "Z:${transcript//\//\\}"
key Return
await_no_window 'Save Text As'
await test -s "$transcript" || fail "the chat's transcript was not saved"
saved_line() { tr -d '\r' <"$transcript" | grep -c -Fx -- "$1"; }
[ "$(saved_line " <<<   $long_name has joined   >>>")" -eq 1 ] ||
  fail "the join line does not hold the 100-byte name whole: $(tr -d '\r' <"$transcript" | grep -a 'has joined')"
grep -aq 'is now known as' "$transcript" && fail "a change of flags alone wrote a rename line"
[ "$(saved_line " <<<   $listed_name has left   >>>")" -eq 1 ] ||
  fail "the leave line does not hold the listed name: $(tr -d '\r' <"$transcript" | grep -a 'has left')"

# ---- Accounts: New User and Save; Open User and Save untouched ----
activate 'Corvane Connect'
key ctrl+m
await_window 'New User' && await_focus 'New User'
type_text Newbie
click_doc 'New User' 200 63	# the login box
type_text newbie
key Return	# Save
await_logged '^read 350 id [0-9]+: 105 \(6 bytes\) "newbie"; 106 \(20 bytes, plain text once inverted\); 102 \(6 bytes\) "Newbie"; 110 \(8 bytes\)'
await_no_window 'New User'
activate 'Corvane Connect'
key ctrl+o
await_window 'Open User' && await_focus 'Open User'
type_text ada
key Return	# Open
# The peer shows 105 inverted: "ada" went plain.
await_logged '^read 352 id [0-9]+: 105 \(3 bytes\) "\\x9E\\x9B\\x9E"$'
await_window 'Edit User' && await_focus 'Edit User'
shot edit-user
key Return	# Save, the password untouched
await_logged '^read 353 id [0-9]+: 105 \(3 bytes\) "ada"; 106 \(1 bytes, not plain text once inverted\); 102 \(3 bytes\) "Ada"'
await_logged '^account ada modified, password unchanged$'
peer_log | grep -q lovelace && fail "the account's password reached the log"

# New User again, each text typed longer than 31 bytes: the fields take 31, and 31 go out.
activate 'Corvane Connect'
key ctrl+m
await_window 'New User' && await_focus 'New User'
type_text "$(printf 'N%.0s' {1..40})"
click_doc 'New User' 200 63	# the login box
type_text "$(printf 'l%.0s' {1..40})"
click_doc 'New User' 200 93	# the password box, holding the generated one
key ctrl+a
type_text "$(printf 'p%.0s' {1..40})"
shot new-user-long
key Return	# Save
await_logged '^read 350 id [0-9]+: 105 \(31 bytes\) "l{31}"; 106 \(31 bytes, plain text once inverted\); 102 \(31 bytes\) "N{31}"; 110 \(8 bytes\)'
await_no_window 'New User'

# ---- The hidden box: the scramble code and "123"; a line goes out scrambled and comes back plain ----
activate 'Corvane Connect'
key ctrl+F12
await_window Secret && await_focus Secret
type_text cipher
click_modal Secret 90 56	# the value box
type_text 123
key Return	# Execute
await_no_window Secret
activate "$public"
key Escape	# the entry emptied
type_text 'secret plans'
key Return
await_logged '^read 105 id [0-9]+: 101 \(13 bytes\) ".*\\xCA"$'
peer_log | grep -q '"secret plans' && fail "the scrambled line went out plain"
doc_origin "$public"
unscrambled() {
  [[ $(read_text public-plain 5 5 330 135) == *secretplans* ]] || fail "the line did not come back shown plain"
}
shows public-plain unscrambled

activate 'Corvane Connect'
key ctrl+q
wait_exit "$pid" || fail "the client did not quit"
finish
