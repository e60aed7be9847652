#!/usr/bin/env bash
# File browsing end to end in one window style (list, tree or explorer), through real input, against the test
# peer's console server: the preferences file sets the style and the options, the world's 354 the privileges.
# Files (F4) opens the root; a folder by type-ahead and Return; Go Back and Backspace; Refresh asks again;
# folders seen before come from the cache until a 21st pushes the first out; the explorer's arrow keys list only
# where they stop; Get Info and Save; New Folder; Delete; an item dragged onto a folder moves it (Alt+Ctrl: an
# alias; refused within a list window); files dropped by a second program are uploaded; a listing of 10,000
# items; downloads of hostile names land in the download folder under the name rules. What the peer read is
# checked in its log (also what each transfer asked for and moved), what the screen shows in screenshots, what
# a download made in the download folder.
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
    echo "file TEXT ttxt 100 drop-box/One.txt"
    echo "file TEXT ttxt 200 drop-box/Two.txt"
    echo "folder Documents"
    echo "file TEXT ttxt 2417 Documents/Read Me.txt | The old comment."
    echo "file ttro ttxt 6150 Documents/Price List"
    echo "folder Documents/Manuals"
    echo "folder Empty"
    echo "alias Old Link = Gone/Away.txt"
    for i in $(seq -w 1 20); do echo "file TEXT ttxt 10 Cache/F$i/In F$i.txt"; done
    for i in $(seq -w 1 12); do echo "folder Arrows/A$i"; done
    echo "files 10000 TEXT ttxt 1000 Big/Item #.txt"
    for n in "${!hostile[@]}"; do echo "file TEXT ttxt 10 Hostile/$(world_level "$n")"; done
  } >"$world"
}
# Root rows in the client's order (letter case ignored), where type-ahead must land; the explorer's folder pane
# holds the folders only.
if [ "$style" = explorer ]; then
  declare -A root_row=([Arrows]=1 [Big]=2 [Cache]=3 [Documents]=4 ['DROP BOX']=5 [drop-box]=6 [Empty]=7 [Hostile]=8
    [Uploads]=9)
else
  declare -A root_row=([Arrows]=1 [Big]=2 [Cache]=3 [Documents]=4 ['DROP BOX']=5 [drop-box]=6 [Empty]=7 [Hostile]=8
    [Notes.txt]=9 ['Old Link']=10 [Uploads]=11 [Welcome.txt]=12)
fi
hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F; }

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
# The item views lie below the strip inside their scroller's frame; the explorer's list pane from 256.
readonly kTop=31 kRow=19 kListPane=256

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

# Where the colour lies in the column: "first last count" (origin-relative), "0 0 0" when nowhere.
color_span() { # shot x y0 y1 colour
  column_colors "$1" "$2" "$3" "$4" | awk -v c="$5" '$2 == c { if (!n++) f = $1; l = $1 } END { print f + 0, l + 0, n + 0 }'
}
area_sum() { # shot x y width height: a signature of the rectangle's pixels
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -format %# info:-
}

# ---- The item views' rows ----

# The view a step looks at: a list (icon at 10, name at 36 from the row's left) or a tree (its rows of the first
# level after the 24 of the triangle column: icon at 2, name at 28), and its left edge in the client area.
use_view() { # list|tree left
  view_kind=$1 view_left=$2
  if [ "$1" = list ]; then icon_x=10 name_x=36; else icon_x=$((24 + 2)) name_x=$((24 + 28)); fi
}
row_y() { echo $((kTop + kRow * ($1 - 1) + 9)); }
click_row() { # title row [x from the name]
  click_in "$1" $((view_left + name_x + ${3:-12})) "$(row_y "$2")"
}
# Row r lit: its band in the highlight colour from one below its top to the next row's top (18 pixels), with the
# unlit rows' white between: rows of 19.
band_is() { # shot row [first pixel row of the band, when scrolled]
  local first=${3:-$((kTop + kRow * ($2 - 1) + 1))} span
  span=$(color_span "$1" $((view_left + 1)) "$kTop" $((kTop + 12 * kRow)) "$hl")
  [ "$span" = "$first $((first + 17)) 18" ] ||
    fail "$1: the lit band lies at '$span' (first last count), not in row $2 ($first to $((first + 17)))"
}
# Selected in a view without the focus: the row framed in the highlight colour, its inside white.
framed_is() { # shot row
  local top=$((kTop + kRow * ($2 - 1))) x=$((view_left + 1))
  [ "$(pixel "$1" "$x" $((top + 9)))" = "$hl" ] || fail "$1: row $2 has no frame at its left"
  [ "$(pixel "$1" $((x + 29)) $((top + 1)))" = "$hl" ] || fail "$1: row $2 has no frame at its top"
  [ "$(pixel "$1" $((x + 29)) $((top + 18)))" = "$hl" ] || fail "$1: row $2 has no frame at its bottom"
  [ "$(pixel "$1" $((x + 4)) $((top + 9)))" = FFFFFF ] || fail "$1: row $2 is filled, not framed"
}
# An unlit folder row: its icon (the folder picture fills its 16 columns) at the icon indent, 2 below the row's top
# at the least, and its name's first ink at the name indent (the A of Arrows has no margin).
row_drawn() { # shot row
  local top=$((kTop + kRow * ($2 - 1))) from=$((view_left + icon_x - 8))
  local icon=($(ink_box "$1" "$from" "$top" 32 19)) label=($(ink_box "$1" $((view_left + name_x - 8)) "$top" 60 19))
  [ "${icon[0]:-none} ${icon[2]:-}" = "$((view_left + icon_x)) $((view_left + icon_x + 15))" ] ||
    fail "$1: row $2's icon spans ${icon[*]}, not $((view_left + icon_x)) to $((view_left + icon_x + 15))"
  [ "${icon[1]:-0}" -ge $((top + 2)) ] || fail "$1: row $2's icon starts above the row's top + 2"
  [ "${label[0]:-none}" = $((view_left + name_x)) ] ||
    fail "$1: row $2's name starts at ${label[0]:-none}, not $((view_left + name_x))"
}

# ---- A session: Files (F4) opens the root in the style's window ----
start_session() { # name access [world maker]
  session=$1
  "${3:-make_world}" "$2"
  start_peer "$session"
  start_client "$session"
  await_window 'Corvane Connect' || die "no main window"
  connect_to "$peer_port"
  await_logged "$session" '^read 300 '
  activate 'Corvane Connect'
  key F4
  await_title Files || die "F4 opened no file window"
  await_focus Files
  await_listing /
  park_mouse
  at_files Files
}
quit_session() {
  key ctrl+q
  wait_exit "$client_pid" || fail "the client did not quit"
  [ "${exit_code:-1}" -eq 0 ] || fail "the client ended with exit code ${exit_code:-none}"
  await_logged "$session" '^stopping: done$'
  peer_stop
}
start_session main FFFFFFFFFFFFFF00
use_view "$([ "$style" = tree ] && echo tree || echo list)" 0
[ "$style" = explorer ] && use_view tree 0
root_drawn() { row_drawn root 1; }
shows root root_drawn
f=($(window_frame Files))
width=$((f[2] - 12))

# A click selects a row, filled in the highlight colour; Down moves it one row of 19 on; with another window
# active the row is framed instead.
click_row Files 1
snap clicked
hl=$(pixel clicked $((view_left + 1)) "$(row_y 1)")
[ "$hl" != FFFFFF ] || fail "a click on the first row lit nothing"
first_lit() { band_is first-row 1; }
shows first-row first_lit
key Down
second_lit() { band_is second-row 2; }
shows second-row second_lit
activate 'Tasks \(127\.0\.0\.1\)'
at_files Files
second_framed() { framed_is unfocused 2; }
shows unfocused second_framed
activate Files

# Type-ahead: letters select the first name holding them after a pause; Return searches at once.
if [ "$style" = explorer ]; then typed=(empt Empty uplo Uploads); else typed=(welc Welcome.txt uplo Uploads); fi
type_text "${typed[0]}"
typed_first() { band_is typed "${root_row[${typed[1]}]}"; }
shows typed typed_first
type_text "${typed[2]}"
key Return
typed_second() { band_is typed-return "${root_row[${typed[3]}]}"; }
shows typed-return typed_second
# The buttons with every privilege and a file selected, for the session with fewer privileges.
declare -A button_look button_off
for b in download newfolder delete; do
  x=${button_x[$b]:-$((width - 15))}
  button_look[$b]=$(area_sum typed $((x - 12)) 3 24 24)
  button_off[$b]=$(area_sum root $((x - 12)) 3 24 24)
done

# ---- Folders: opened by type-ahead and Return, in place; back by Go Back, and Backspace in a list window ----
# The cache holds 20 listings: Cache and each F seen again come from it; the 21st listing pushes out the first
# one stored, the root's, so going back asks for the root anew.
# The explorer lists a folder in its list pane as soon as it is selected: the folder is opened once that listing
# is in, so opening it finds it in the cache instead of asking a second time.
pane_listed() { # shot: the list pane's first row shows an item
  local icon
  icon=$(ink_box "$1" $((kListPane + 2)) "$kTop" 30 19)
  [ "$icon" != none ] || fail "$1: the list pane shows no item"
  [ -z "${pane_folder:-}" ] || [ "$(count_color "$1" $((kListPane + 2)) "$kTop" 30 19 F2C94C)" -gt 20 ] ||
    fail "$1: the list pane shows no folder"
}
open_by_name() { # typed title [folders: the folder holds folders]
  type_text "$1"
  key Return
  if [ "$style" = explorer ]; then
    at_files "$current"
    pane_folder=${3:-} shows "selected-$2" pane_listed "selected-$2"
  fi
  key Return
  await_title "$2"
  current=$2
}
back_to() { # title [backspace]
  if [ "${2:-}" = backspace ]; then key BackSpace; else press_button "$current" back; fi
  await_title "$1"
  current=$1
  await_focus "$(title_pattern "$1")"
}
current=Files
open_by_name cach Cache folders
await_listing /Cache
for i in $(seq -w 1 19); do
  open_by_name "f$i" "F$i"
  await_listing "/Cache/F$i"
  if [ "$style" = list ] && [ $((10#$i % 2)) -eq 1 ]; then back_to Cache backspace; continue; fi
  if [ "$i" = 01 ]; then	# only a list window goes up by Backspace
    key BackSpace
    sleep 1	# the parent would come now
    has_title F01 || fail "Backspace left a $style window's folder"
  fi
  back_to Cache
done
[ "$(listings /Cache)" -eq 1 ] || fail "Cache was listed $(listings /Cache) times: seen again, it comes from the cache"
[ "$(listings /)" -eq 1 ] || fail "the root was listed again while it was still cached"
back_to Files
await_listings / 2

# ---- Refresh asks again whatever is cached; Backspace at the root goes nowhere ----
press_button Files refresh
await_listings / 3
key BackSpace
sleep 1	# a listing would be asked for now
[ "$(listings /)" -eq 3 ] || fail "Backspace at the root asked for a listing"
has_title Files || fail "Backspace at the root changed the window"

# ---- An empty folder: "0 items in list" in grey ----
empty_status() {
  [ "$(count_color empty "$view_left" "$kTop" 200 30 7F7F7F)" -gt 30 ] || fail "empty: no grey status text"
  [ "$(ink_box empty "$view_left" $((kTop + 19)) 200 150)" = none ] || fail "empty: rows below the status"
}
if [ "$style" = explorer ]; then
  use_view tree 0
  click_row Files "${root_row[Empty]}"
  use_view list "$kListPane"
else
  open_by_name empt Empty
fi
await_listing /Empty
shows empty empty_status
[ "$style" = explorer ] || back_to Files

# ---- Documents: Get Info and Save (a new name sends 201, 202 and 211), New Folder, Delete ----
if [ "$style" = explorer ]; then
  use_view tree 0
  click_row Files "${root_row[Documents]}"
  await_listing /Documents
  at_files Files
  pane_folder=1 shows documents pane_listed documents
  use_view list "$kListPane"
  click_row Files 3
else
  open_by_name docu Documents
  await_listing /Documents
  use_view "$([ "$style" = tree ] && echo tree || echo list)" 0
  type_text read
  key Return
fi
press_button "$current" info
await_logged "$session" '^read 206 id [0-9]+: 201 \(11 bytes\) "Read Me\.txt"; 202 \(14 bytes\) "/Documents"$'
await_title 'Read Me.txt'
# Its client area is 5, 24 into its frame: the name box, the Save button.
origin_at 'Read Me\.txt' 5 24
click 150 23
key ctrl+a
type_text 'Read Me Now.txt'
click 239 220
park_mouse
await_no_window 'Read Me\.txt'
await_logged "$session" \
  '^read 207 id [0-9]+: 201 \(11 bytes\) "Read Me\.txt"; 202 \(14 bytes\) "/Documents"; 211 \(15 bytes\) "Read Me Now\.txt"$'
activate "$current"

press_button "$current" newfolder
await_title 'Create Folder'
await_focus 'Create Folder'
# Its client area is 3, 22 into its frame; Create is the left of the two buttons from 110, 110: black text when
# enabled, grey when not.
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
activate "$current"

type_text pric
key Return
press_button "$current" delete
await_title 'Delete File'
await_focus 'Delete File'
shot delete-box
peer_logged "$session" '^read 204 ' && fail "204 went before the box was answered"
key Return
await_no_window 'Delete File'
await_logged "$session" '^read 204 id [0-9]+: 201 \(10 bytes\) "Price List"; 202 \(14 bytes\) "/Documents"$'
activate "$current"

# ---- Files dropped by a second program are uploaded into the folder they are dropped on ----
start_program dropper "$dropper_exe"
dropper_pid=$pid
expect '^ready peer$'
await_window Peer
at_files "$current"
drop_x=$((ox + view_left + 120)) drop_y=$((oy + $(row_y 6)))
ox=0 oy=0
drag 700 200 "$drop_x" "$drop_y" 12
park_mouse
expect '^peerdrag result=drop'
# The reference the peer's reply to a transfer request gave it.
transfer_ref() { # type id
  await_logged "$session" "^sent reply $1 id $2: 107 \\(4 bytes\\) = [0-9]+" >/dev/null &&
    peer_log "$session" | grep -a "^sent reply $1 id $2: " | sed -nE 's/^[^:]*: 107 \(4 bytes\) = ([0-9]+).*/\1/p' | head -1
}
# Each a new upload (its size in 108, no resume's 204) into the folder, its stream whole at the peer; the uploads
# now come to the count.
uploads() { count_logged "$session" '^read 203 '; }
has_uploads() { [ "$(uploads)" -ge "$1" ]; }
uploaded_into() { # folder path-size count
  local f upload_re line id size ref
  await has_uploads "$3" || fail "the dropped files started $(uploads) uploads, not $3"
  [ "$(uploads)" -eq "$3" ] || fail "the dropped files started $(uploads) uploads, not $3"
  for f in peer-one.txt peer-two.txt peer-three.txt; do
    upload_re="^read 203 id ([0-9]+): 201 \\(${#f} bytes\\) \"$(title_pattern "$f")\"; 202 \\($2 bytes\\) \"$(title_pattern "$1")\"; 108 \\([0-9] bytes\\) = ([0-9]+)\$"
    line=$(peer_log "$session" | grep -aE "$upload_re" | head -1)
    [[ $line =~ $upload_re ]] || { fail "no upload of $f into $1: $(peer_log "$session" | grep -a '^read 203 ')"; continue; }
    id=${BASH_REMATCH[1]} size=${BASH_REMATCH[2]}
    ref=$(transfer_ref 203 "$id")
    [ -n "$ref" ] || { fail "$f: the peer gave its upload no reference"; continue; }
    logged "$session" "^upload $(title_pattern "$1/$f"), reference $ref\$"
    await_logged "$session" "^transfer $ref: received $size of $size bytes, the file is whole\$"
  done
}
uploaded_into /Documents 14 3
# In the explorer, files dropped on the list pane while the tree has no folder selected go to the window's own
# folder: a second window over Empty, opened with Alt (folders are browsed in place), has none selected.
if [ "$style" = explorer ]; then
  use_view tree 0
  at_files Files
  xdotool keydown alt
  clicks $((name_x + 12)) "$(row_y "${root_row[Empty]}")" 2
  xdotool keyup alt
  park_mouse
  await_title Empty
  at_files Empty
  drop_x=$((ox + kListPane + 120)) drop_y=$((oy + $(row_y 3)))
  ox=0 oy=0
  drag 700 200 "$drop_x" "$drop_y" 12
  park_mouse
  expect '^peerdrag result=drop'
  uploaded_into /Empty 10 6
  activate Empty
  key ctrl+w
  await_no_window Empty
fi
stop_program "$dropper_pid"
dropper_pid=
activate "$current"

# ---- An item dragged onto a folder moves it (208), with Alt and Control an alias (209); not in a list window ----
# The drag's last step is taken with the keys held.
drag_holding() { # x1 y1 x2 y2 keys (origin-relative)
  local i
  press "$1" "$2"
  sleep 0.3
  for i in 1 2 3 4 5 6 7 8; do
    move $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
    sleep 0.1
  done
  xdotool keydown $5
  sleep 0.2
  move $(($3 + 2)) $(($4 + 1))
  sleep 0.3
  release
  sleep 0.2
  xdotool keyup $5
}
move_sent='^read 208 id [0-9]+: 201 \(7 bytes\) "One\.txt"; 202 \(13 bytes\) "/drop-box"; 212 \(10 bytes\) "/Empty"$'
alias_sent='^read 209 id [0-9]+: 201 \(7 bytes\) "Two\.txt"; 202 \(13 bytes\) "/drop-box"; 212 \(14 bytes\) "/Documents"$'
case $style in
  list)
    at_files Documents
    drag $((name_x + 12)) "$(row_y 3)" $((name_x + 12)) "$(row_y 1)"
    park_mouse
    sleep 2	# a move would be sent now
    peer_logged "$session" '^read 20[89] ' && fail "a list window moved its own item onto its folder"
    ;;
  tree)
    back_to Files
    use_view tree 0
    click_in Files 11 "$(row_y "${root_row[drop-box]}")"	# the triangle
    await_listing /drop-box
    at_files Files
    # The folder's two files below it, one level in; the folders after them one row lower each.
    two_files() { [ "$(ink_box drop-box $((icon_x + 20)) $((kTop + kRow * 7)) 20 19)" != none ] || fail "drop-box: no Two.txt"; }
    shows drop-box two_files
    drag $((name_x + 20 + 12)) "$(row_y 7)" $((name_x + 12)) "$(row_y $((root_row[Empty] + 2)))"
    await_logged "$session" "$move_sent"
    drag_holding $((name_x + 20 + 12)) "$(row_y 8)" $((name_x + 12)) "$(row_y "${root_row[Documents]}")" 'ctrl alt'
    await_logged "$session" "$alias_sent"
    park_mouse
    ;;
  explorer)
    use_view tree 0
    click_row Files "${root_row[drop-box]}"
    await_listing /drop-box
    at_files Files
    shows drop-box pane_listed drop-box
    drag $((kListPane + 36 + 12)) "$(row_y 1)" $((name_x + 12)) "$(row_y "${root_row[Empty]}")"
    await_logged "$session" "$move_sent"
    drag_holding $((kListPane + 36 + 12)) "$(row_y 2)" $((name_x + 12)) "$(row_y "${root_row[Documents]}")" 'ctrl alt'
    await_logged "$session" "$alias_sent"
    park_mouse
    ;;
esac

# ---- A listing of 10,000 items: End, then type-ahead to the last name, each under the watchdog ----
if [ "$style" = explorer ]; then
  use_view tree 0
  click_row Files "${root_row[Big]}"
  await_logged "$session" '^sent reply 200 id [0-9]+: /Big: 10000 items$'
  at_files Files
  shows big-pane pane_listed big-pane
  use_view list "$kListPane"
  click_row Files 1
  first_lit_big() { band_is big 1; }
  shows big first_lit_big
else
  [ "$current" = Files ] || back_to Files
  open_by_name big Big
  await_logged "$session" '^sent reply 200 id [0-9]+: /Big: 10000 items$'
  use_view "$([ "$style" = tree ] && echo tree || echo list)" 0
  at_files Big
  big_rows() { [ "$(ink_box big "$view_left" "$kTop" 30 19)" != none ] || fail "big: no rows"; }
  shows big big_rows
fi
first_rows=$(area_sum big "$view_left" "$kTop" 200 $((8 * kRow)))
key End
scrolled() { [ "$(area_sum big-end "$view_left" "$kTop" 200 $((8 * kRow)))" != "$first_rows" ] || fail "End did not scroll"; }
shows big-end scrolled
type_text 10000
key Return
# The last name lit in the view's last row (its band ends where the scroller's frame begins), and nothing
# scrolled: End had shown the end already.
last_lit() {
  local span
  span=($(color_span big-typed $((view_left + 1)) "$kTop" 400 "$hl"))
  [ "${span[2]}" -eq 18 ] || fail "big-typed: the lit band is ${span[2]} high"
  [ "$(ink_box big-typed $((view_left + 1)) $((span[1] + 1)) 1 2)" != none ] || fail "big-typed: the lit row is not the last"
  [ "$(area_sum big-typed "$view_left" "$kTop" 200 $((8 * kRow)))" = "$(area_sum big-end "$view_left" "$kTop" 200 $((8 * kRow)))" ] ||
    fail "big-typed: the search scrolled"
}
shows big-typed last_lit
[ "$style" = explorer ] || back_to Files

# ---- Downloads of hostile names, one at a time: each asks for the name as listed and lands in the download
# folder under the name rules with the server's bytes; a safe name this file system still cannot store (past the
# path limit, a superscript under Wine's code page) is refused in a box before anything is asked; nothing lands
# anywhere else. Each landed file is taken away before the next, as two names can come out the same. ----
landed=$out/landed
mkdir -p "$landed"
touch "$out/.before-downloads"
# The program folder's items beside the download folder (made by the first download).
program_items() { ls -A "$program" | grep -vx Downloads | tr '\n' ' '; }
program_before=$(program_items)
if [ "$style" = explorer ]; then
  use_view tree 0
  click_row Files "${root_row[Hostile]}"
  await_logged "$session" '^sent reply 200 id [0-9]+: /Hostile: 16 items$'
  at_files Files
  shows hostile pane_listed hostile
  use_view list "$kListPane"
else
  open_by_name host Hostile
  await_logged "$session" '^sent reply 200 id [0-9]+: /Hostile: 16 items$'
  use_view "$([ "$style" = tree ] && echo tree || echo list)" 0
fi
# The first bytes of the peer's sample text of a file of 10 bytes.
sample() { printf "%s: a line of the test server's sample text.\\r" "$1" | head -c 10; }
downloads_asked() { count_logged "$session" '^read 202 '; }
asked_or_refused() { [ "$(downloads_asked)" -gt "$asked" ] || has_window ERROR; }
landed_entries() { find "$downloads" -mindepth 1 -maxdepth 1 -printf '%f\n'; }
landed_or_refused() { [ "$(landed_entries | grep -vc '\.cpf$')" -ge 1 ] || has_window ERROR; }
# A box answered by its one button, centred 24 above its bottom edge: a click, which may only activate a box that
# came up without the focus, then Return.
dismiss_box() { # title
  local f
  f=($(window_frame "$1")) || return 0
  xdotool mousemove $((f[0] + f[2] / 2)) $((f[1] + f[3] - 24)) click 1
  park_mouse
  poll 10 not has_window "$1" && return 0
  await_focus "$1" && key Return
  await_no_window "$1"
}
# A field's text in the peer's log ("\xHH" for an odd byte) as its bytes.
log_text() { printf '%b' "$1"; }
asked_re='^read 202 id ([0-9]+): 201 \(([0-9]+) bytes\) "([^"]*)"; 202 \(12 bytes\) "/Hostile"$'
declare -A downloaded=()
asked=0 refused=0
for row in $(seq 1 16); do
  if [ "$row" -eq 1 ]; then click_row "$current" 1; else key Down; fi
  key Return
  await asked_or_refused || { fail "row $row: no download asked and no box"; continue; }
  if has_window ERROR; then
    shot "refused-$row"
    dismiss_box ERROR
    activate "$current"
    refused=$((refused + 1))
    continue
  fi
  asked=$((asked + 1))
  line=$(peer_log "$session" | grep -a '^read 202 ' | sed -n "${asked}p")
  # Only the name and the folder: no resume data (203), not a view (204).
  [[ $line =~ $asked_re ]] ||
    { fail "row $row: the download asked '$line'"; continue; }
  id=${BASH_REMATCH[1]} size=${BASH_REMATCH[2]}
  listed=$(log_text "${BASH_REMATCH[3]}")
  [ -n "${hostile[$listed]+x}" ] || { fail "row $row: a download of '$listed', no name of the folder"; continue; }
  [ "${#listed}" -eq "$size" ] || fail "'$listed': its name went as $size bytes"
  [ -z "${downloaded[$listed]+x}" ] || fail "'$listed' was asked for twice"
  downloaded[$listed]=1
  ref=$(transfer_ref 202 "$id")
  [ -n "$ref" ] || { fail "'$listed': the peer gave its download no reference"; continue; }
  # The peer's own note of what it serves: no problem with the request.
  peer_log "$session" | grep -aqFx "download /Hostile/$listed, reference $ref" ||
    fail "'$listed': the peer found a problem with its download ($(peer_log "$session" | grep -aF "reference $ref"))"
  await_logged "$session" "^transfer $ref: sent [0-9]+ bytes\$"
  await landed_or_refused || { fail "'$listed' landed nowhere in the download folder ($(landed_entries))"; continue; }
  if has_window ERROR; then
    fail "'$listed': a box came up after its download had started"
    dismiss_box ERROR
    activate "$current"
    continue
  fi
  got=$(landed_entries)
  want=$(printf '%s' "${hostile[$listed]}" | iconv -f CP1252 -t UTF-8)
  [ "$got" = "$want" ] || { fail "'$listed' landed as '$got', not '$want'"; continue; }
  cmp -s <(sample "$listed") "$downloads/$got" || fail "'$listed': its file holds '$(head -c 40 "$downloads/$got")'"
  mv "$downloads/$got" "$landed/$row"
done
[ $((asked + refused)) -eq 16 ] || fail "of 16 rows $asked asked for a download and $refused were refused"
[ "$refused" -le 3 ] || fail "$refused of the hostile names were refused, not at most 3"
for n in "${!hostile[@]}"; do
  [ -n "${downloaded[$n]+x}" ] && continue
  case $n in
    L*|M*|LPT*) ;;	# the names the platform may be unable to store
    *) fail "no download of '$n'" ;;
  esac
done
[ -z "$(landed_entries)" ] || fail "the download folder holds $(landed_entries | tr '\n' ' ')"
[ "$(program_items)" = "$program_before" ] || fail "the program folder holds $(program_items), not $program_before"
# Any file of the sample texts made since, outside the taken files: a download that escaped its folder.
declare -A samples=()
for n in "${!hostile[@]}"; do samples[$(sample "$n" | od -An -v -tx1 | tr -d ' \n')]=1; done
while IFS= read -r -d '' f; do
  [ -n "${samples[$(od -An -v -tx1 "$f" | tr -d ' \n')]+x}" ] && fail "a download landed at $f"
done < <(find "$CORVANE_RUN" "$PWD" -xdev -type f -size 10c -newer "$out/.before-downloads" -not -path "$landed/*" -print0 2>/dev/null)

# ---- The explorer's arrow keys: ten quick Downs through the folders list only the last, 500 ms after it ----
now_ms() { echo $(($(date +%s%N) / 1000000)); }
if [ "$style" = explorer ]; then
  use_view tree 0
  click_in Files 11 "$(row_y "${root_row[Arrows]}")"	# the triangle
  await_listing /Arrows
  arrows_open() { [ "$(ink_box arrows $((view_left + icon_x + 20)) $((kTop + kRow)) 20 19)" != none ] || fail "arrows: no A01"; }
  shows arrows arrows_open
  click_in Files $((view_left + name_x + 20 + 12)) "$(row_y 2)"
  await_listing /Arrows/A01
  key Down Down Down Down Down Down Down Down Down Down
  sent=$(now_ms)
  await_listing /Arrows/A11
  waited=$(($(now_ms) - sent))
  [ "$waited" -ge 450 ] || fail "the last folder was listed $waited ms after the last key, before its 500"
  sleep 1	# a late listing of another folder would come now
  for i in 02 03 04 05 06 07 08 09 10 12; do
    [ "$(listings "/Arrows/A$i")" -eq 0 ] || fail "A$i was listed on the way"
  done
  [ "$(listings /Arrows/A11)" -eq 1 ] || fail "A11 was listed $(listings /Arrows/A11) times"
fi
quit_session

# ---- Fewer privileges (no download, upload, new folder or file deletion): the buttons follow ----
if [ "$style" = list ]; then
  start_session limited 1BFFFFFFFFFFFF00
  use_view list 0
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
  [ "$(count_logged "$session" '^read (202|210) ')" -eq 0 ] || fail "limited: a download started without the privilege"
  quit_session
fi

# ---- Long names: each ends with an ellipsis before its row's size or item count, leaving that column's pixels as
# they are beside a short name ----
long_n=255-$(printf 'n%.0s' $(seq 251)) long_y=long-$(printf 'y%.0s' $(seq 246)).txt
long_world() { # access
  {
    echo "name Files Test Server"
    echo "version 151"
    echo "access $1"
    echo "folder $long_n"
    echo "file TEXT ttxt 1677722 $long_n/$long_y"
    echo "file TEXT ttxt 1677722 $long_n/short.txt"
    echo "folder few"
    echo "file TEXT ttxt 10 few/a.txt"
    echo "file TEXT ttxt 10 few/b.txt"
    echo "file TEXT ttxt 1677722 $long_y"
    echo "file TEXT ttxt 1677722 short.txt"
  } >"$world"
}
# Row b's right column is its ink in the right half of the view (its short name ends before); row a, of the long
# name, holds the same pixels there and 4 to their left, and its name left of them.
column_kept() { # shot row-a row-b view-left view-width
  local top_a=$((kTop + kRow * ($2 - 1) + 1)) top_b=$((kTop + kRow * ($3 - 1) + 1)) col x w
  col=($(ink_box "$1" $(($4 + $5 / 2)) "$top_b" $(($5 / 2)) 17))
  [ "${col[0]}" != none ] || { fail "$1: row $3 shows nothing at its right"; return; }
  x=$((col[0] - 4)) w=$((col[2] - col[0] + 5))
  [ "$(area_sum "$1" "$x" "$top_a" "$w" 17)" = "$(area_sum "$1" "$x" "$top_b" "$w" 17)" ] ||
    fail "$1: row $2's name runs into its right column (${col[0]} to ${col[2]})"
  [ "$(ink_box "$1" $(($4 + name_x)) "$top_a" 60 17)" != none ] || fail "$1: row $2 shows no name"
}
start_session long FFFFFFFFFFFFFF00 long_world
# The views' widths inside their scrollers: the window's client width less the scroller's frame and bar.
if [ "$style" = explorer ]; then
  use_view tree 0
  folders_cut() { column_kept long-folders 1 2 0 230; }
  shows long-folders folders_cut
  click_row Files 1
  await_listing "/$long_n"
  use_view list "$kListPane"
  at_files Files
  files_cut() { column_kept long-files 1 2 "$kListPane" $((width - kListPane - 18)); }
  shows long-files files_cut
else
  use_view "$([ "$style" = tree ] && echo tree || echo list)" 0
  rows_cut() { column_kept long-root 1 2 0 $((width - 18)); column_kept long-root 3 4 0 $((width - 18)); }
  shows long-root rows_cut
fi
quit_session
finish
