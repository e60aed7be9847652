#!/usr/bin/env bash
# Chat, messages, users and accounts end to end, through real input, against the test peer's console server:
# public chat with Return and Alt+Return, Home and End in the entry, and the server's 106 in the transcript; a typed
# text of 2,049 bytes refused with box 132 and kept, then sent at 2,048 from the chat, active again after the box
# and after the Save Text As dialog; the user list's type-ahead, a row of flags 0x000F in pale red with its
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

# ---- One-line fields: 40 bytes typed stay on one line, scrolled sideways to the caret ----
# Selected whole (no caret blinks then), a field's text lies in the band of one line: the rows of 10 bytes typed
# first, and now from the field's left edge to its right end, where the caret was. Wide letters: 40 of them are
# wider than any of these fields; a password field's narrow asterisks take 80.
readonly kTen=MWmwMWmwgj
one_line_field() { # shot x y width height [tens] (the field's content in the origin's window, with the focus)
  local name=$1 x=$2 y=$3 w=$4 h=$5 tens=${6:-4} short long i
  type_text "$kTen"
  key ctrl+a
  short_selected() {
    short=($(ink_box "$name-10" "$x" "$y" "$w" "$h"))
    [ "${short[0]}" != none ] || { fail "$name: 10 bytes typed show nothing"; return; }
    [ "${short[2]}" -lt $((x + w - 10)) ] || fail "$name: 10 bytes reach the field's right end (${short[*]})"
  }
  shows "$name-10" short_selected
  key Right	# the caret after the text
  for i in $(seq 2 "$tens"); do type_text "$kTen"; done
  key ctrl+a
  long_selected() {
    long=($(ink_box "$name-40" "$x" "$y" "$w" "$h"))
    [ "${long[0]}" != none ] || { fail "$name: $((tens * 10)) bytes typed show nothing"; return; }
    [ "${long[1]} ${long[3]}" = "${short[1]} ${short[3]}" ] ||
      fail "$name: $((tens * 10)) bytes lie in the rows ${long[1]} to ${long[3]}, not in the line of 10 (${short[1]} to ${short[3]})"
    [ "${long[0]}" -eq "$x" ] && [ "${long[2]}" -ge $((x + w - 3)) ] ||
      fail "$name: $((tens * 10)) bytes span ${long[0]} to ${long[2]}, not the field from $x to its right end $((x + w - 1))"
  }
  shows "$name-40" long_selected
}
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
# The address and password boxes at (100, 80) and (100, 140), 220 by 26: their content 5 inside (a frame of 2,
# the focus room of 1 and the margin of 2).
modal_origin Connect
one_line_field connect-address 105 85 210 16
key ctrl+a
type_text "127.0.0.1:$peer_port"
click 200 153
park_mouse
one_line_field connect-password 105 145 210 16 8
key BackSpace	# a password field is cleared whole
key Return
await_no_window Connect
await_logged '^read 300 '
shot connected
await_window "$public" || die "the chat window was not retitled"

await_window "$users"

# ---- Public chat: Return, Alt+Return, and the server's text in the transcript ----
# Home and End in the entry: the caret goes to the text's start and to its end.
activate "$public"
type_text 'ello ther'
key Home
type_text h
key End
type_text e
key Return
await_logged '^read 105 id [0-9]+: 101 \(11 bytes\) "hello there"$'
await_logged '^sent 106 '
doc_origin "$public"
echoed() { [[ $(read_text public-echo 5 5 330 135) == *hellothere* ]] || fail "the echoed line is not in the transcript"; }
shows public-echo echoed
type_text waves
key alt+Return
await_logged '^read 105 id [0-9]+: 109 \(2 bytes\) = 1; 101 \(5 bytes\) "waves"$'

# A text of 2,049 bytes is refused with box 132 and stays in the entry: one byte less goes out whole. The chat
# has the activation back after the box, so the keys reach its entry, not the user list above it.
xdotool key --repeat 2049 --delay 2 a
key Return
await_window Chat && shot too-long
key Return
await_no_window Chat
peer_logged '101 \(2049 bytes\)' && fail "a text of 2,049 bytes went out"
await_focus "$public"
key BackSpace Return
await_logged '^read 105 id [0-9]+: 101 \(2048 bytes\) "a{2048}"$'
# The same after the Save Text As dialog, cancelled: the system's dialog has the keys once shown, though the X
# focus does not always follow it under Wine.
key ctrl+s
await_window 'Save Text As'
key Escape
await_no_window 'Save Text As'
await_focus "$public"
type_text 'after saving'
key Return
await_logged '^read 105 id [0-9]+: 101 \(12 bytes\) "after saving"$'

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
# The privilege list scrolled with its arrows, so that rows show whose heading is scrolled away: every check box
# title ("Can ...") in the same stroke as when the window was first drawn, none bold. The list's scroller at (20,
# 140, 290, 330): its bar's down arrow at its bottom right; its content from (23, 143), the boxes 16 into it with
# their square 2 in and their title 19 in.
readonly kBoxesX=$((23 + 16)) kListTop=143 kListBottom=326
privilege_labels_plain() {
  local i plain
  shows privileges titles_alike
  plain=$titles_ink
  for i in 1 2 3 4 5 6; do click 280 320; done
  park_mouse
  shows privileges-scrolled titles_alike "$plain"
}
# The squares' tops: the runs of 11 to 13 pixels of their shadowed left edge in the column 2 in (a heading's box
# crosses it in one or two); a row is 18 high, its square 3 below its top.
box_tops() { # shot
  column_colors "$1" $((kBoxesX + 2)) "$kListTop" "$kListBottom" |
    awk '$2 != "FFFFFF" { if (run++ == 0) start = $1; next } { if (run >= 11 && run <= 13) print start; run = 0 }'
}
# The black pixels of "Can " in each whole row: one count for all, and the given one when there is one. The count
# is left in titles_ink.
titles_alike() { # [count]
  local shotname=privileges${1:+-scrolled} t counts=()
  local tops=($(box_tops "$shotname"))
  for t in "${tops[@]}"; do
    [ $((t - 3)) -ge "$kListTop" ] && [ $((t + 15)) -le "$kListBottom" ] || continue
    counts+=("$(count_color "$shotname" $((kBoxesX + 19)) $((t - 3)) 19 18 000000)")
  done
  [ "${#counts[@]}" -ge 4 ] || { fail "$shotname: ${#counts[@]} whole check box rows found"; return; }
  titles_ink=$(printf '%s\n' "${counts[@]}" ${1:+"$1"} | sort -u | xargs)
  [ "$(wc -w <<<"$titles_ink")" -eq 1 ] ||
    fail "$shotname: the titles' \"Can \" hold ${counts[*]} black pixels from row to row${1:+, $1 when first drawn}: some are bold"
}
activate 'Corvane Connect'
key ctrl+m
await_window 'New User' && await_focus 'New User'
doc_origin 'New User'
one_line_field new-user-name 115 25 170 16
key ctrl+a
type_text Newbie
privilege_labels_plain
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
