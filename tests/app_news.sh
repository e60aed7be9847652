#!/usr/bin/env bash
# News end to end, through real input, against the test peer's console server, each window style chosen by the
# preferences file: in the explorer the root, five categories passed with fast arrows (one 371, for the last), a
# category's threads (the thread root's icon, "2K", bold unread titles), Alt-click, an article's viewer moved with
# Control+Right, R, typing and Send (410 with its six fields), the composer's closing question with each answer
# (Send without a title beeps: the X bell, counted by a watcher), Alt-clicks on the viewer's four buttons (a new
# viewer each), Control+Up in a viewer (the previous article, in place) and outside one (Open Parent), deleting an
# article (box 163, then 411); quit, the read history's bytes checked from the file's table, a restart
# with the same marks; in the list and tree styles a bundle and a category; the flat board of a version-149 server:
# the fetch, two posts pushed back in turn (the second on top). What the peer read is checked in its log, what the
# screen shows in screenshots (texts by OCR).
#   app_news.sh CLIENT PEER
set -u
client_exe=$1
peer_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=app-news
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
at_exit() { peer_stop; [ -n "${bell_watcher:-}" ] && kill "$bell_watcher" 2>/dev/null; }

program=$out/client
mkdir -p "$program/Data"
cp "$client_exe" "$program/corvane.exe"
cp "$(dirname "$client_exe")/Data/corvane.dat" "$program/Data/"
history="$program/Data/News History"

# Talk's first article is 1,500 bytes: its size shows as "2K". The categories' GUIDs end in their place among the
# world's bundle and category lines (the peer's rule): Talk's is ...08.
long_text=$(printf 'Long text %.0s' $(seq 150))
world=$out/world.txt
cat >"$world" <<WORLD
name News Test Server
version 151
access FFFFFFFFFFFFFF00
user 1 128 0 Ada
bundle General
category General/Inside
article General/Inside 1 0 Admin | Inside post | Text inside.
category Cat 1
category Cat 2
category Cat 3
category Cat 4
category Cat 5
category Talk
article Talk 1 0 Admin | Hello | $long_text
article Talk 2 1 Ada | Second thoughts | A reply to the first.
article Talk 3 0 Ada | Weather | Sunny.
article Talk 4 0 Ada | Old news | To be deleted.
board From Admin:
board The board of the news test.
WORLD
readonly kTalkGuid=c0000000000000000000000000000008
readonly kIconRed=C0392B	# the thread root icon's mark

start_client() { start_program "client-$1" "$program/corvane.exe"; }
client_ended() { wait_exit "$pid" || { fail "the client did not end"; stop_program; return 1; }; }
prefs_kind() { python3 "$here/app_news/make_prefs.py" "$program/Data/Corvane Prefs" "$1"; }

peer_log() { tr -d '\r' <"$out/peer-$1.log"; }
peer_logged() { peer_log "$1" | grep -Eq -- "$2"; }
await_logged() { # name pattern
  await peer_logged "$1" "$2" && return 0
  fail "$1: the peer logged no line matching '$2'"
}
logged_count() { peer_log "$1" | grep -Ec -- "$2"; }
start_peer() { # scenario name
  peer_start "$peer_exe" "$out/peer-$2.log" 600 --world "$world" --scenario "$1" --once && return 0
  fail "$2: the peer did not start"
}
connect_to() { # port
  open_connect || return 1
  type_text "127.0.0.1:$1"
  key Return
  await_no_window Connect
}
# The client area of a document window, as the origin.
client_origin() { origin_at "$1" 6 25; }
park_mouse() { xdotool mousemove 1270 4; }
click_in() { # title x y [button]
  client_origin "$1" || return 1
  click "$2" "$3" "${4:-1}"
  park_mouse
}
double_click_in() { # title x y
  client_origin "$1" || return 1
  clicks "$2" "$3" 2
  park_mouse
}
alt_click_in() { # title x y
  client_origin "$1" || return 1
  move "$2" "$3"
  xdotool keydown alt click 1 keyup alt
  park_mouse
}
# Row n (from 1) of a tree or list 30 pixels below the window's top, inside the scroller's one-pixel frame.
row_y() { echo $((30 + 1 + 19 * ($1 - 1) + 9)); }
# In the explorer the article list lies 255 to the right, 30 down.
article_y() { row_y "$1"; }
readonly kArticleX=$((255 + 40)) kTitleLeft=$((255 + 24 + 12))

# OCR of a rectangle of a window's client area in the last shot: its words as one line without spaces.
area_text() { # shot title x y width height
  local f
  f=($(window_frame "$2")) || return 1
  convert "$out/$1.png" -crop "$5x$6+$((f[0] + 6 + $3))+$((f[1] + 25 + $4))" +repage -resize 300% \
    -colorspace Gray "$out/$1-area.png"
  tesseract "$out/$1-area.png" - --psm 6 2>/dev/null | tr -d ' \n'
}
area_shows() { # shot title x y width height text...
  local got
  got=$(area_text "$1" "$2" "$3" "$4" "$5" "$6")
  for want in "${@:7}"; do [[ $got == *"${want// /}"* ]] || fail "$1: '$2' does not show '$want' (read: $got)"; done
}
# Black pixels of a title in an article row: bold draws more of them.
dark_count() { # shot title row
  client_origin "$2" && count_color "$1" "$kTitleLeft" $((30 + 1 + 19 * ($3 - 1) + 3)) 90 14 000000
}
# Clicks a button of a message box by its word, read by OCR.
click_word_in() { # title word
  local f words
  shot "box-$2"
  f=($(window_frame "$1")) || { fail "no box '$1'"; return 1; }
  convert "$out/box-$2.png" -crop "${f[2]}x${f[3]}+${f[0]}+${f[1]}" +repage -resize 300% -colorspace Gray \
    "$out/box-$2-ocr.png"
  words=($(tesseract "$out/box-$2-ocr.png" - --psm 11 tsv 2>/dev/null |
    awk -F'\t' -v w="$2" 'NR > 1 && $12 == w { printf "%d %d", ($7 + $9 / 2) / 3, ($8 + $10 / 2) / 3; exit }'))
  [ ${#words[@]} -eq 2 ] || { fail "no word '$2' in the box '$1'"; return 1; }
  origin_at "$1" && click "${words[0]}" "${words[1]}"
  park_mouse
}

# The client's beeps are the X server's bell: a watcher counts them, and proves it listens with a bell of its own.
bells=$out/bells.txt
: >"$bells"
printf 'Bell() shell "echo bell >> %s"\n' "$bells" >"$out/xkbevd.cf"
xkbevd -cfg "$out/xkbevd.cf" </dev/null >/dev/null 2>"$out/xkbevd.txt" &
bell_watcher=$!
bell_count() { grep -c bell "$bells"; }
rang_since() { [ "$(bell_count)" -gt "$1" ]; }
watcher_hears() { xkbbell && poll 1 rang_since 0; }
await watcher_hears || die "the bell watcher hears no bell"

# The frame of a window by its id ("x y width height"), for a window whose title is empty.
frame_of() { xwininfo -id "$1" 2>/dev/null | awk '/Map State: IsViewable/ {v = 1} /Absolute upper-left X/ {x = $4}
  /Absolute upper-left Y/ {y = $4} /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {if (v) print x, y, w, h}'; }
shown_id() { [ -n "$(frame_of "$1")" ]; }
has_focus_id() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# ---- The explorer: the root, the arrows, a category's threads ----
prefs_kind 2
start_peer world explorer || die "no peer"
start_client explorer
await_window 'Corvane Connect' || die "no main window"
connect_to "$peer_port" || die "no connection"
await_logged explorer '^read 300 '
activate 'Corvane Connect'
key ctrl+n
await_window News || die "no news window"
await_focus News
await_logged explorer '^read 370 id [0-9]+: no fields$'
shot explorer-root
area_shows explorer-root News 20 31 200 140 "Cat1" "Cat5" "General" "Talk"

# A click fetches at once; four fast Downs only the last category, once they rest.
click_in News 80 "$(row_y 1)"
await_logged explorer '^read 371 id [0-9]+: 325 \(10 bytes\) "/Cat 1"$'
key Down Down Down Down
await_logged explorer '^read 371 id [0-9]+: 325 \(10 bytes\) "/Cat 5"$'
sleep 1
[ "$(logged_count explorer '^read 371 ')" -eq 2 ] || fail "arrows: $(logged_count explorer '^read 371 ') listings, expected 2"
peer_logged explorer '"/Cat [234]"' && fail "arrows: a category passed over was fetched"

# Talk: "Hello" (1,500 bytes: "2K") holds a reply and starts collapsed; all unread, in bold; thread roots show
# their icon.
click_in News 80 "$(row_y 7)"
await_logged explorer '^read 371 id [0-9]+: 325 \(9 bytes\) "/Talk"$'
threads() {
  area_shows threads News 255 31 385 60 "Hello" "2K" "Weather" "Oldnews"
  client_origin News && expect_count threads 256 31 64 57 "$kIconRed" "-gt 10"
}
shows threads threads
bold_weather=$(dark_count threads News 2)

# Alt-click marks Weather read: its title drawn plain, fewer black pixels; the mark stays for the restart.
alt_click_in News "$kArticleX" "$(article_y 2)"
plain() {
  local n
  n=$(dark_count weather-read News 2)
  [ "$n" -lt "$bold_weather" ] || fail "Weather marked read still draws $n black pixels, as bold ($bold_weather)"
}
shows weather-read plain
read_weather=$(dark_count weather-read News 2)

# A click on Hello shows its text; a double click opens its viewer.
click_in News "$kArticleX" "$(article_y 1)"
await_logged explorer '^read 400 id [0-9]+: 325 \(9 bytes\) "/Talk"; 326 \(2 bytes\) = 1; 327 \(10 bytes\) "text/plain"$'
double_click_in News "$kArticleX" "$(article_y 1)"
await_window Hello || die "no viewer"
await_focus Hello

# Control+Right: the first reply, in the same window, once the viewer knows it from its reply.
moved_on() {
  key ctrl+Right
  poll 3 has_window 'Second thoughts'
}
await moved_on || die "the viewer did not move"
has_window Hello && fail "the viewer stayed on Hello"
await_logged explorer '326 \(2 bytes\) = 2; 327'

# R, typing and Send: 410 with its six fields.
key r
await_window 'Re: Second thoughts' || die "no composer"
await_focus 'Re: Second thoughts'
type_text "My reply text"
click_in 'Re: Second thoughts' 15 15
await_no_window 'Re: Second thoughts'
await_logged explorer '^read 410 id [0-9]+: 325 \(9 bytes\) "/Talk"; 326 \(2 bytes\) = 2; 328 \(19 bytes\) "Re: Second thoughts"; 334 \(2 bytes\) = 0; 327 \(10 bytes\) "text/plain"; 333 \(13 bytes\) "My reply text"$'

# Closing a composer with text asks: Cancel keeps it, Discard drops it, Send posts it.
close_composer() { # answer [title]
  activate "${2:-Re: Second thoughts}"
  key ctrl+w
  await_window 'Close Article' || return 1
  await_focus 'Close Article'
  if [ "$1" = Send ]; then key Return; else click_word_in 'Close Article' "$1"; fi
  await_no_window 'Close Article'
}
activate 'Second thoughts'
key r
await_window 'Re: Second thoughts' && await_focus 'Re: Second thoughts'
type_text "draft"
close_composer Cancel
has_window 'Re: Second thoughts' || fail "Cancel closed the composer"
close_composer Discard
await_no_window 'Re: Second thoughts'
[ "$(logged_count explorer '^read 410 ')" -eq 1 ] || fail "Discard sent the article"
activate 'Second thoughts'
key r
await_window 'Re: Second thoughts' && await_focus 'Re: Second thoughts'
type_text "sent on close"
close_composer Send
await_no_window 'Re: Second thoughts'
await_logged explorer '^read 410 .*333 \(13 bytes\) "sent on close"$'

# Send in the question of a composer whose title was emptied: a beep, and the composer stays with its text; nothing
# is sent. Its window title follows the title text, so it is found by its id.
activate 'Second thoughts'
key r
await_window 'Re: Second thoughts' && await_focus 'Re: Second thoughts'
type_text "untitled"
composer=$(window_ids 'Re: Second thoughts' | head -1)
click_in 'Re: Second thoughts' 285 45	# the title text, past its end
key $(printf 'BackSpace %.0s' $(seq 25)) $(printf 'Delete %.0s' $(seq 25))
untitled() { [ -z "$(xdotool getwindowname "$composer" 2>/dev/null)" ] && shown_id "$composer"; }
await untitled || fail "the composer's title did not empty"
rings=$(bell_count)
key ctrl+w
await_window 'Close Article' && await_focus 'Close Article'
await rang_since "$rings" || fail "the question gave no beep of its own"	# its sound is the beep
key Return	# Send, the default button
await_no_window 'Close Article'
await rang_since $((rings + 1)) || fail "Send in the question without a title gave no beep"
shown_id "$composer" || fail "Send in the question without a title closed the composer"
[ "$(logged_count explorer '^read 410 ')" -eq 2 ] || fail "Send in the question without a title sent the article"
# A title again, then Discard.
untitled_focus() {
  local f
  f=($(frame_of "$composer")) || return 1
  has_focus_id "$composer" || { xdotool mousemove $((f[0] + 60)) $((f[1] + 10)) click 1; poll 5 has_focus_id "$composer"; }
}
await untitled_focus || fail "the untitled composer did not become active"
f=($(frame_of "$composer")) && ox=$((f[0] + 6)) oy=$((f[1] + 25)) && click 150 45
type_text "Untitled"
await_window Untitled
close_composer Discard Untitled
await_no_window Untitled
activate 'Second thoughts'
key ctrl+w
await_no_window 'Second thoughts'

# Alt-clicks on a viewer's buttons (first reply, next, previous, parent) open their article in a new viewer and keep
# this one. Control+Up moves a viewer to the previous article in place: inside a viewer its own Control and arrows
# win over the shortcut table, whose Control+Up opens the category's article list (a window "Talk").
readonly kButtonPrev="23 8" kButtonNext="23 21" kButtonParent="9 12" kButtonChild="38 15"
alt_click_opens() { alt_click_in "$1" $2; poll 3 has_window "$3"; }	# viewer "x y" target
alt_opens() { # viewer "x y" target: clicked until the reply has enabled the button
  activate "$1" || return 1
  await alt_click_opens "$1" "$2" "$3" || { fail "an Alt-click in '$1' at ($2) opened no '$3'"; return 1; }
  has_window "$1" || fail "the Alt-click in '$1' closed it"
}
close_viewer() { activate "$1" && key ctrl+w && await_no_window "$1"; }
activate News
double_click_in News "$kArticleX" "$(article_y 1)"
await_window Hello || die "no viewer of Hello"
alt_opens Hello "$kButtonChild" 'Second thoughts'
close_viewer 'Second thoughts'
alt_opens Hello "$kButtonNext" Weather
close_viewer Hello
alt_opens Weather "$kButtonPrev" Hello
close_viewer Hello
activate Weather
key ctrl+Up
await_window Hello || fail "Control+Up did not move the viewer to the previous article"
has_window Weather && fail "Control+Up left the viewer on Weather"
has_window Talk && fail "Control+Up in a viewer opened the article list"
alt_opens Hello "$kButtonChild" 'Second thoughts'
close_viewer Hello
alt_opens 'Second thoughts' "$kButtonParent" Hello
close_viewer Hello
close_viewer 'Second thoughts'

# Deleting an article asks first (163), then sends 411. The viewer's move selected the reply in the pane, which
# opened Hello's thread: Old news is the fourth row.
activate News
# The click on the row gives the article pane the keys, and Delete is shown for articles once it is handled,
# which a loaded machine may delay: both clicks again until the question comes.
asks_delete() {
  click_in News "$kArticleX" "$(article_y 4)"
  click_in News $((640 - 15)) 15
  poll 5 has_window 'Delete Article'
}
await asks_delete || die "no delete question"
await_focus 'Delete Article'
key Return
await_no_window 'Delete Article'
await_logged explorer '^read 411 id [0-9]+: 325 \(9 bytes\) "/Talk"; 326 \(2 bytes\) = 4; 337 \(2 bytes\) = 0$'

# ---- Quit: the read history's bytes; a restart with the same marks ----
key ctrl+q
client_ended && { [ "$exit_code" -eq 0 ] || fail "the first run ended with exit code $exit_code"; }
peer_wait
if [ -f "$history" ]; then
  cp "$history" "$out/history-first.bin"
  python3 "$here/app_news/check_history.py" "$history" --expect "$kTalkGuid=1,2,3,4" >"$out/history.txt" ||
    fail "the read history: $(grep FAIL "$out/history.txt")"
  cat "$out/history.txt"
  # The checker itself catches a damaged copy.
  python3 -c "import sys; d = bytearray(open(sys.argv[1], 'rb').read()); d[512 + 20] = 0xFF; open(sys.argv[2], 'wb').write(d)" \
    "$out/history-first.bin" "$out/history-damaged.bin"
  python3 "$here/app_news/check_history.py" "$out/history-damaged.bin" >/dev/null &&
    fail "the history checker passed a file with a broken access serial"
else
  fail "no read history written"
fi

start_peer world restart || die "no peer"
start_client restart
await_window 'Corvane Connect' || die "no main window after the restart"
connect_to "$peer_port" || die "no connection after the restart"
await_logged restart '^read 300 '
activate 'Corvane Connect'
key ctrl+n
await_window News && await_focus News
await_logged restart '^read 370 '
click_in News 80 "$(row_y 7)"
await_logged restart '"/Talk"$'
same_mark() {
  local n
  n=$(dark_count restart-weather News 2)
  [ "$n" -eq "$read_weather" ] || fail "after the restart Weather draws $n black pixels, read it drew $read_weather"
}
shows restart-weather same_mark
key ctrl+q
client_ended
peer_wait

# ---- The list and tree styles: the root, a bundle in place, a category's article list ----
for kind in 0 1; do
  run=style-$kind
  prefs_kind "$kind"
  start_peer world "$run" || continue
  start_client "$run"
  await_window 'Corvane Connect' || { fail "$run: no main window"; continue; }
  connect_to "$peer_port" || continue
  await_logged "$run" '^read 300 '
  activate 'Corvane Connect'
  key ctrl+n
  await_window News && await_focus News
  await_logged "$run" '^read 370 id [0-9]+: no fields$'
  double_click_in News 80 "$(row_y 6)"	# General: opens in place
  await_window General || fail "$run: General did not open in place"
  await_logged "$run" '^read 370 id [0-9]+: 325 \(12 bytes\) "/General"$'
  double_click_in General 80 "$(row_y 1)"	# Inside: its article list
  await_window Inside || fail "$run: no article list window"
  await_logged "$run" '^read 371 id [0-9]+: 325 \(21 bytes\) "/General/Inside"$'
  shot "$run"
  # Outside a viewer Control+Up is the shortcut table's Open Parent: the bundle's window comes forward.
  activate Inside
  key ctrl+Up
  await_focus General
  key ctrl+q
  client_ended
  peer_wait
done

# ---- The flat board of a version-149 server: the fetch, two posts each pushed back, the second on top ----
start_peer old board || die "no peer"
start_client board
await_window 'Corvane Connect' || die "no main window for the board"
connect_to "$peer_port" || die "no connection for the board"
await_logged board '^read 300 '
activate 'Corvane Connect'
key ctrl+n
board='News \(127\.0\.0\.1\)'	# an old server is named by its address
await_window "$board" || die "no board window"
await_logged board '^read 101 id [0-9]+: no fields$'
post() { # text
  activate "$board"
  click_in "$board" 15 15
  await_window 'Post Message' || return 1
  await_focus 'Post Message'
  type_text "$1"
  origin_at 'Post Message' 3 22 && click 268 233	# Send, the left of the two buttons (228 to 408, 220 to 246)
  park_mouse
  await_no_window 'Post Message'
  await_logged board "^read 103 id [0-9]+: 101 \\(${#1} bytes\\) \"$1\"$"
}
post Apples
post Bananas
await_logged board '^sent 102 board message$'
on_top() {
  local got
  got=$(area_text board-pushed "$board" 0 30 360 200)
  [[ $got == *Bananas*Apples*board* ]] || fail "the board does not show Bananas above Apples (read: $got)"
}
shows board-pushed on_top
key ctrl+q
client_ended

finish
