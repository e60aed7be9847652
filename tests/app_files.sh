#!/usr/bin/env bash
# File browsing end to end in one window style (list, tree or explorer), through real input, against the test
# peer's console server: the preferences file sets the style and the options, the world's 354 the privileges.
# Files (F4) opens the root; a folder by type-ahead and Return; Go Back and Backspace; Refresh asks again;
# folders seen before come from the cache until a 21st pushes the first out; the explorer's arrow keys list only
# where they stop; Get Info and Save; New Folder; Delete; an item dragged onto a folder moves it (Alt+Ctrl: an
# alias; refused within a list window); files dropped by a second program are uploaded; a listing of 10,000
# items; downloads of hostile names land in the download folder under the name rules. What the peer read is
# checked in its log, what the screen shows in screenshots, what a transfer was started with in the trace its
# stand-in writes.
#   app_files.sh CLIENT PEER DROPPER STYLE
set -u
client_exe=$1
peer_exe=$2
dropper_exe=$3
style=$4
here=$(cd "$(dirname "$0")" && pwd)
name=app_files_$style
folder=app-files-$style
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
dropper_pid=
at_exit() {
  peer_stop
  [ -n "$dropper_pid" ] && stop_program "$dropper_pid"
}
case $style in
  list) kind=0 ;;
  tree) kind=1 ;;
  explorer) kind=2 ;;
  *) die "no such style $style" ;;
esac

program=$out/client
mkdir -p "$program/Data"
cp "$client_exe" "$program/corvane.exe"
cp "$(dirname "$client_exe")/Data/corvane.dat" "$program/Data/"
downloads=$program/Downloads
export CORVANE_TRANSFER_TRACE
CORVANE_TRANSFER_TRACE="Z:$(sed 's|/|\\|g' <<<"$out/transfers.txt")"
: >"$out/transfers.txt"

# The preferences record (784 bytes, little-endian): the main and tasks windows out of the way at the top left and
# bottom right, no tooltips over the shots, transfers not queued, folders browsed in place, the file window style.
python3 - "$program/Data/Corvane Prefs" "$kind" <<'PY'
import struct, sys
d = bytearray(784)
struct.pack_into("<HH", d, 0, 7, 0b11)
struct.pack_into("<4i", d, 4, 10, 40, 410, 88)
struct.pack_into("<4i", d, 20, 990, 880, 1260, 1000)
name = b"Tester"
d[344] = len(name)
d[345:345 + len(name)] = name
d[754] = int(sys.argv[2])
open(sys.argv[1], "wb").write(d)
PY

# Hostile names from a listing and what the name rules make of each (the partial file's ".cpf" must still fit).
declare -A hostile=(
  ['..']='--' ['.']='-' ['..\x']='-.-x' ['a/b']='a-b' ['C:x']='C-x' ['\\h\s']='--h-s' ['CON']='-ON'
  ['nul.txt']='-ul.txt' ['COM1']='-OM1' [$'LPT\xB9']=$'-PT\xB9' ['x.']='x-' ['x ']='x-' ['a:b']='a-b' ['*?']='--'
  [$(printf 'L%.0s' $(seq 255))]=$(printf 'L%.0s' $(seq 251))
  [$(printf 'M%.0s' $(seq 252))]=$(printf 'M%.0s' $(seq 251))
)
# A name as a world file level: every byte but letters and digits as \xHH.
world_level() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n' | sed -E 's/(..)/\\x\1/g'; }

world=$out/world.txt
make_world() { # access
  {
    echo "name Files Test Server"
    echo "version 151"
    echo "access $1"
    echo "file TEXT ttxt 1843 Welcome.txt | Read this first."
    echo "file TEXT ttxt 920 Notes.txt"
    echo "folder Uploads"
    echo "file CRft CRVC 524288 Uploads/x.cpf"
    echo "folder DROP BOX"
    echo "folder drop-box"
    echo "folder Documents"
    echo "file TEXT ttxt 2417 Documents/Read Me.txt | The old comment."
    echo "file ttro ttxt 6150 Documents/Price List"
    echo "folder Documents/Manuals"
    echo "folder Empty"
    echo "alias Old Link = Gone/Away.txt"
    for i in $(seq -w 1 20); do echo "folder Cache/F$i"; done
    for i in $(seq -w 1 12); do echo "folder Arrows/A$i"; done
    echo "files 10000 TEXT ttxt 1000 Big/Item #.txt"
    for n in "${!hostile[@]}"; do echo "file TEXT ttxt 10 Hostile/$(world_level "$n")"; done
  } >"$world"
}
# Root rows in the client's order (letter case ignored): where type-ahead must land.
declare -A root_row=([Arrows]=1 [Big]=2 [Cache]=3 [Documents]=4 ['DROP BOX']=5 [drop-box]=6 [Empty]=7 [Hostile]=8
  [Notes.txt]=9 ['Old Link']=10 [Uploads]=11 [Welcome.txt]=12)

peer_log() { tr -d '\r' <"$out/peer-$1.log"; }
peer_logged() { peer_log "$1" | grep -Eq -- "$2"; }
logged() { peer_logged "$1" "$2" || fail "$1: the peer logged no line matching '$2'"; }
await_logged() { # name pattern
  await peer_logged "$1" "$2" && return 0
  fail "$1: the peer logged no line matching '$2'"
}
count_logged() { peer_log "$1" | grep -Ec -- "$2"; }
start_peer() { # name
  peer_start "$peer_exe" "$out/peer-$1.log" 600 --world "$world" --scenario no-agreement --once && return 0
  die "$1: the peer did not start ($(cat "$out/peer-$1.log.stderr"))"
}
# A listing request of the folder ("/" for the root), in the peer's words.
listing() { # path
  if [ "$1" = / ]; then echo '^read 200 id [0-9]+: no fields$'; else echo "^read 200 id [0-9]+: 202 \\([0-9]+ bytes\\) \"$1\"$"; fi
}
listings() { count_logged "$session" "$(listing "$1")"; }
await_listing() { await_logged "$session" "$(listing "$1")"; }
has_listings() { [ "$(listings "$1")" -ge "$2" ]; }
await_listings() { # path count
  await has_listings "$1" "$2" || fail "$session: $(listings "$1") listings of $1, expected $2"
}

park_mouse() { xdotool mousemove 1270 4; }
# The file window's client area (6, 25 into its frame) as the origin.
at_files() { origin_at "$1" 6 25; }
click_in() { # title x y
  at_files "$1" || return 1
  click "$2" "$3"
  park_mouse
}
# The button strip: Go Back, Download, Upload, View, Get Info, New Folder, Refresh from the left every 27, Delete
# at the right edge.
declare -A button_x=([back]=15 [download]=42 [upload]=69 [view]=96 [info]=123 [newfolder]=150 [refresh]=177)
press_button() { # title button
  local x=${button_x[$2]:-}
  if [ "$2" = delete ]; then local f; f=($(window_frame "$1")); x=$((f[2] - 12 - 15)); fi
  click_in "$1" "$x" 15
}
# The item views: below the strip inside their scroller's frame; the explorer's list pane from 256.
list_left=0
[ "$style" = explorer ] && list_left=256
readonly kTop=31 kRow=19
row_y() { echo $((kTop + kRow * ($1 - 1) + 9)); }

start_client() { start_program "client-$1" "$program/corvane.exe"; client_pid=$pid; }
connect_to() { # port
  open_connect || return 1
  type_text "127.0.0.1:$1"
  key Return
  await_no_window Connect
}
# A title of the window as a pattern.
title_pattern() { sed -E 's/[][\.*^$()+?{}|]/\\&/g' <<<"$1"; }
await_title() { await_window "$(title_pattern "$1")"; }


# ---- Pixels ----

# Each pixel of an origin-relative column of the shot, as "y RRGGBB" lines.
column_colors() { # shot x y0 y1
  convert "$out/$1.png" -crop "1x$(($4 - $3 + 1))+$((ox + $2))+$((oy + $3))" +repage txt:- |
    sed -nE "s/^[0-9]+,([0-9]+):.*#([0-9A-F]{6}).*/\\1 \\2/p" | awk -v y0="$3" '{ print $1 + y0, $2 }'
}
# Where the colour lies in the column: "first last count" (origin-relative), "0 0 0" when nowhere.
color_span() { # shot x y0 y1 colour
  column_colors "$1" "$2" "$3" "$4" | awk -v c="$5" '$2 == c { if (!n++) f = $1; l = $1 } END { print f + 0, l + 0, n + 0 }'
}
# The box of the pixels not of the background in a rectangle: "left top right bottom", or "none".
ink_box() { # shot x y width height [background]
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage txt:- |
    sed -nE "s/^([0-9]+),([0-9]+):.*#([0-9A-F]{6}).*/\\1 \\2 \\3/p" |
    awk -v bg="${6:-FFFFFF}" -v x0="$2" -v y0="$3" '$3 != bg {
        x = $1 + x0; y = $2 + y0
        if (!n++) { l = r = x; t = b = y }
        if (x < l) l = x; if (x > r) r = x; if (y < t) t = y; if (y > b) b = y
      } END { if (n) print l, t, r, b; else print "none" }'
}
area_sum() { # shot x y width height: a signature of the rectangle's pixels
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -format %# info:-
}

# ---- The list's rows ----

# Row r of the item view: its band lit in the highlight colour from one below its top to the next row's top, with
# the unlit white rows between.
band_is() { # shot row x
  local first=$((kTop + kRow * ($2 - 1) + 1)) span
  span=$(color_span "$1" "${3:-$((list_left + 1))}" "$kTop" $((kTop + 12 * kRow)) "$hl")
  [ "$span" = "$first $((first + 17)) 18" ] ||
    fail "$1: the lit band lies at '$span' (first last count), not in row $2 ($first to $((first + 17)))"
}
# Selected but not focused: the row framed in the highlight colour, its inside left white.
framed_is() { # shot row
  local top=$((kTop + kRow * ($2 - 1)))
  [ "$(pixel "$1" $((list_left + 1)) $((top + 9)))" = "$hl" ] || fail "$1: row $2 has no frame at its left"
  [ "$(pixel "$1" $((list_left + 30)) $((top + 1)))" = "$hl" ] || fail "$1: row $2 has no frame at its top"
  [ "$(pixel "$1" $((list_left + 30)) $((top + 18)))" = "$hl" ] || fail "$1: row $2 has no frame at its bottom"
  [ "$(pixel "$1" $((list_left + 5)) $((top + 9)))" = FFFFFF ] || fail "$1: row $2 is filled, not framed"
}
# The list view's rows: an unlit folder row's icon from 10 to 25, its name's first ink at 36 (the A of Arrows),
# its count at the right.
row_drawn() { # shot row
  local top=$((kTop + kRow * ($2 - 1)))
  local icon=($(ink_box "$1" "$list_left" "$top" 30 19)) name=($(ink_box "$1" $((list_left + 27)) "$top" 60 19))
  [ "${icon[0]:-none} ${icon[2]:-}" = "$((list_left + 10)) $((list_left + 25))" ] ||
    fail "$1: row $2's icon spans ${icon[*]}, not $((list_left + 10)) to $((list_left + 25))"
  [ "${icon[1]:-0}" -ge $((top + 2)) ] || fail "$1: row $2's icon starts above the row's top + 2"
  [ "${name[0]:-none}" = $((list_left + 36)) ] || fail "$1: row $2's name starts at ${name[0]:-none}, not $((list_left + 36))"
}

# ---- Files: the root in the style's window ----
session=main
make_world FFFFFFFFFFFFFF00
start_peer "$session"
start_client "$session"
await_window 'Corvane Connect' 120 || die "no main window"
connect_to "$peer_port"
await_logged "$session" '^read 300 '
activate 'Corvane Connect'
key F4
await_title Files || die "F4 opened no file window"
await_focus Files
await_listing /
park_mouse
at_files Files
root_drawn() { row_drawn root 1; }
shows root root_drawn
f=($(window_frame Files))
width=$((f[2] - 12))

# A click selects a row, filled in the highlight colour; Down moves it one row of 19 on.
click_in Files $((list_left + 60)) "$(row_y 1)"
snap clicked
hl=$(pixel clicked $((list_left + 1)) "$(row_y 1)")
[ "$hl" != FFFFFF ] || fail "a click on the first row lit nothing"
first_lit() { band_is first-row 1; }
shows first-row first_lit
key Down
second_lit() { band_is second-row 2; }
shows second-row second_lit
# Another window active: the row framed instead.
activate 'Tasks \(127\.0\.0\.1\)'
at_files Files
second_framed() { framed_is unfocused 2; }
shows unfocused second_framed
activate Files

# Type-ahead: three letters select the first name holding them after a pause; Return searches at once.
type_text welc
typed_welcome() { band_is typed "${root_row[Welcome.txt]}"; }
shows typed typed_welcome
# The buttons with every privilege and a file selected, for the session with fewer privileges.
declare -A button_look button_off
for b in download newfolder delete; do
  x=${button_x[$b]:-$((width - 15))}
  button_look[$b]=$(area_sum typed $((x - 12)) 3 24 24)
  button_off[$b]=$(area_sum root $((x - 12)) 3 24 24)
done
type_text uplo
key Return
typed_uploads() { band_is typed-return "${root_row[Uploads]}"; }
shows typed-return typed_uploads

# ---- Folders: opened by type-ahead and Return, in place; back by Go Back (and Backspace in a list window) ----
# The cache holds 20 listings: the root, Cache and F01 to F18 come from it when seen again; F19 pushes the root
# out, so the way back asks for it anew.
open_by_name() { # typed text, title
  type_text "$1"
  key Return Return
  await_title "$2"
}
back_to() { # title [backspace]
  if [ "${2:-}" = backspace ]; then key BackSpace; else press_button "$current" back; fi
  await_title "$1"
  current=$1
  await_focus "$(title_pattern "$1")"
}
current=Files
open_by_name cach Cache
current=Cache
await_listing /Cache
for i in $(seq -w 1 19); do
  open_by_name "f$i" "F$i"
  current=F$i
  await_listing "/Cache/F$i"
  if [ "$style" = list ] && [ $((10#$i % 2)) -eq 1 ]; then back_to Cache backspace; else back_to Cache; fi
done
[ "$(listings /Cache)" -eq 1 ] || fail "Cache was listed $(listings /Cache) times: seen again, it comes from the cache"
[ "$(listings /)" -eq 1 ] || fail "the root was listed again while it was still cached"
back_to Files
await_listings / 2
shot after-21

# ---- Refresh asks again, whatever is cached; Backspace at the root goes nowhere ----
press_button Files refresh
await_listings / 3
key BackSpace
sleep 1	# a listing would be asked for now
[ "$(listings /)" -eq 3 ] || fail "Backspace at the root asked for a listing"
has_title Files || fail "Backspace at the root changed the window"

# ---- An empty folder: "0 items in list" in grey ----
open_by_name empt Empty
current=Empty
await_listing /Empty
empty_status() {
  [ "$(count_color empty "$list_left" "$kTop" 250 30 7F7F7F)" -gt 30 ] || fail "empty: no grey status text"
  [ "$(ink_box empty "$list_left" $((kTop + 19)) 250 150)" = none ] || fail "empty: rows below the status"
}
shows empty empty_status
back_to Files

# ---- Get Info, then Save: a new name sends 201, 202 and 211 ----
open_by_name docu Documents
current=Documents
await_listing /Documents
type_text read
key Return
press_button Documents info
await_logged "$session" '^read 206 id [0-9]+: 201 \(11 bytes\) "Read Me.txt"; 202 \(14 bytes\) "/Documents"$'
await_title 'Read Me.txt'
# The information window's client area is 5, 24 into its frame: its name box, its Save button.
origin_at 'Read Me\.txt' 5 24
click 150 23
key ctrl+a
type_text 'Read Me Now.txt'
click 239 220
park_mouse
await_no_window 'Read Me\.txt'
await_logged "$session" \
  '^read 207 id [0-9]+: 201 \(11 bytes\) "Read Me\.txt"; 202 \(14 bytes\) "/Documents"; 211 \(15 bytes\) "Read Me Now\.txt"$'
activate Documents

# ---- New Folder: Create stays grey while the name is empty ----
press_button Documents newfolder
await_title 'Create Folder'
await_focus 'Create Folder'
# Its client area is 3, 22 into its frame; Create is the left of the two buttons from 110, 110: black text
# when enabled, grey when not.
origin_at 'Create Folder' 3 22
create_is() { # shot enabled|disabled
  local n
  n=$(count_color "$1" 115 113 75 20 000000)
  if [ "$2" = enabled ]; then [ "$n" -gt 10 ] || fail "$1: Create is grey"
  else [ "$n" -eq 0 ] || fail "$1: Create is enabled ($n black pixels)"; fi
}
shows new-folder create_is new-folder disabled
type_text x
shows new-folder-x create_is new-folder-x enabled
key BackSpace
shows new-folder-cleared create_is new-folder-cleared disabled
type_text 'New Stuff'
shows new-folder-named create_is new-folder-named enabled
key Return
await_no_window 'Create Folder'
await_logged "$session" '^read 205 id [0-9]+: 201 \(9 bytes\) "New Stuff"; 202 \(14 bytes\) "/Documents"$'
activate Documents

# ---- Delete: the box first, then 204 ----
type_text pric
key Return
press_button Documents delete
await_title 'Delete File'
await_focus 'Delete File'
shot delete-box
peer_logged "$session" '^read 204 ' && fail "204 went before the box was answered"
key Return
await_no_window 'Delete File'
await_logged "$session" '^read 204 id [0-9]+: 201 \(10 bytes\) "Price List"; 202 \(14 bytes\) "/Documents"$'
activate Documents

# ---- Dragging an item onto a folder of the same list window sends nothing ----
if [ "$style" = list ]; then
  at_files Documents
  drag $((list_left + 50)) "$(row_y 3)" $((list_left + 50)) "$(row_y 1)"
  park_mouse
  sleep 2	# a move would be sent now
  peer_logged "$session" '^read 20[89] ' && fail "a list window moved its own item onto its folder"
fi

# ---- Files dropped by a second program are uploaded into the folder they are dropped on ----
start_program dropper "$dropper_exe"
dropper_pid=$pid
expect '^ready peer$'
await_window Peer
ox=0 oy=0
at_files Documents
drop_x=$((list_left + 120)) drop_y=$(row_y 6)
drop_at=($((ox + drop_x)) $((oy + drop_y)))
ox=0 oy=0
drag 700 200 "${drop_at[0]}" "${drop_at[1]}" 12
park_mouse
expect '^peerdrag result=drop'
uploads() { grep -ac '^transfer kind=3 ' "$out/transfers.txt"; }
has_uploads() { [ "$(uploads)" -ge 3 ]; }
await has_uploads || fail "the dropped files started $(uploads) uploads, not 3"
hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F; }
drop_path=0001000009$(hex Documents)
for f in peer-one.txt peer-two.txt peer-three.txt; do
  grep -aq "^transfer kind=3 .* name=$(hex "$f") path=$drop_path local=.*\\\\$f\$" "$out/transfers.txt" ||
    fail "no upload of $f into /Documents"
done
stop_program "$dropper_pid"
dropper_pid=

# ---- A listing of 10,000 items: End, then type-ahead to the last name, each under the watchdog ----
activate Documents
back_to Files
open_by_name big Big
current=Big
await_logged "$session" '^sent reply 200 id [0-9]+: /Big: 10000 items$'
at_files Big
big_rows() { [ "$(ink_box big "$list_left" "$kTop" 30 19)" != none ] || fail "big: no rows"; }
shows big big_rows
first_rows=$(area_sum big "$list_left" "$kTop" 200 $((11 * kRow)))
key End
scrolled() { [ "$(area_sum big-end "$list_left" "$kTop" 200 $((11 * kRow)))" != "$first_rows" ] || fail "End did not scroll"; }
shows big-end scrolled
last_rows=$(area_sum big-end "$list_left" "$kTop" 200 $((11 * kRow)))
type_text 10000
key Return
# The last name lit in the last row, and nothing scrolled: End showed the end already.
last_lit() {
  band_is big-typed 12
  [ "$(area_sum big-typed "$list_left" "$kTop" 200 $((11 * kRow)))" = "$last_rows" ] || fail "the search scrolled"
}
shows big-typed last_lit
back_to Files

# ---- Downloads of hostile names: each lands in the download folder under the name rules ----
open_by_name host Hostile
current=Hostile
await_logged "$session" '^sent reply 200 id [0-9]+: /Hostile: 16 items$'
click_in Hostile $((list_left + 60)) "$(row_y 1)"
key Return
for i in $(seq 2 16); do key Down Return; done
downloads_started() { [ "$(grep -ac '^transfer kind=1 ' "$out/transfers.txt")" -ge 16 ]; }
await downloads_started || fail "$(grep -ac '^transfer kind=1 ' "$out/transfers.txt") downloads started, not 16"
downloads_win=$(printf 'Z:%s' "$downloads" | sed 's|/|\\|g')
for n in "${!hostile[@]}"; do
  line=$(grep -a "^transfer kind=1 .* name=$(hex "$n") " "$out/transfers.txt" | head -1)
  [ -n "$line" ] || { fail "no download of '$n'"; continue; }
  local_path=${line#* local=}
  want="$downloads_win\\${hostile[$n]}"
  [ "${local_path,,}" = "${want,,}" ] || fail "'$n' downloads to '$local_path', not '$want'"
  [[ $line == *" create=1 "* ]] || fail "'$n': the download is not told to make its file"
done
[ -z "$(ls -A "$downloads")" ] || fail "the download folder holds something: $(ls -A "$downloads")"
[ "$(ls -A "$program")" = "$(printf 'Data\nDownloads\ncorvane.exe')" ] || fail "the program folder holds $(ls -A "$program" | tr '\n' ' ')"
shot hostile

# ---- Quit ----
key ctrl+q
wait_exit "$client_pid" 60 || fail "the client did not quit"
[ "${exit_code:-1}" -eq 0 ] || fail "the client ended with exit code ${exit_code:-none}"
await_logged "$session" '^stopping: done$'
peer_stop

# ---- Fewer privileges (no download, upload, new folder or file deletion): the buttons follow ----
if [ "$style" = list ]; then
  session=limited
  make_world 1BFFFFFFFFFFFF00
  start_peer "$session"
  start_client "$session"
  await_window 'Corvane Connect' 120 || die "no main window"
  connect_to "$peer_port"
  await_logged "$session" '^read 300 '
  activate 'Corvane Connect'
  key F4
  await_title Files
  await_focus Files
  await_listing /
  at_files Files
  type_text welc
  key Return
  limited_selected() { band_is limited "${root_row[Welcome.txt]}"; }
  shows limited limited_selected
  buttons_follow() {
    local b x
    for b in download newfolder delete; do
      x=${button_x[$b]:-$((width - 15))}
      [ "$(area_sum limited $((x - 12)) 3 24 24)" != "${button_look[$b]}" ] || fail "limited: the $b button looks as with the privilege"
      [ "$b" = newfolder ] && continue	# with nothing selected at the root it was on
      [ "$(area_sum limited $((x - 12)) 3 24 24)" = "${button_off[$b]}" ] || fail "limited: the $b button is not off"
    done
  }
  shows limited buttons_follow
  press_button Files newfolder
  sleep 1	# the dialog would come now
  has_window 'Create Folder' && fail "limited: New Folder opened its dialog without the privilege"
  activate Files
  key Return	# a file's open is its download
  await_title 'Server Message' && await_focus 'Server Message' && shot limited-refused && key Return
  await_no_window 'Server Message'
  [ "$(grep -ac '^transfer kind=1 ' "$out/transfers.txt")" -eq 16 ] || fail "limited: a download started without the privilege"
  key ctrl+q
  wait_exit "$client_pid" 60 || fail "the client did not quit"
  await_logged "$session" '^stopping: done$'
  peer_stop
fi
finish
