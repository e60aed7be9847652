#!/usr/bin/env bash
# The transfer queue and previews end to end, through real input, against the test peer's console server. Queue:
# a download whose reply puts it third in the server's queue (116) shows the waiting text at 0 of 3 while the
# server holds its transfer, then each 211 of the script moves the row (number 2 at 1 of 3, number 1 at 2 of 3)
# while notices for an unknown reference or for a task still in the client's own queue change nothing; two
# downloads given with Shift wait in the client's queue, "(queued)", sending no 202; Begin Task in the tasks window
# sends the third's 202 at once while the first still waits, and the second goes by itself once the first is
# done; all three arrive whole. Previews: a text of 100,000 bytes shows exactly its first 71,680 and the notice,
# and Ctrl+S saves all of it; a GIF arriving in three parts is drawn part by part; a preview closed while its
# data is held ends its task with no box, closes the connection and leaves no temporary file and no ".cpf"; a
# preview window shows its own icon in its caption; an empty file opens no preview but the "View" box with its
# caution sign. What the peer read and answered is checked in its log, what the screen shows in screenshots (rows
# read by OCR).
#   app_queue_preview.sh CLIENT PEER
set -u
client_exe=$1
peer_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=app-queue-preview
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
source "$here/support/transfer-session.sh"
at_exit() { peer_stop; }

# The tasks window wide at the bottom, where the waiting text fits on its row and no preview covers it.
readonly kTasksLeft=10 kTasksTop=760 kTasksRight=790 kTasksBottom=1000
make_program "$out/client" $kTasksLeft $kTasksTop $kTasksRight $kTasksBottom
# Previews of texts in black on white at 18: at the usual 12 OCR misreads the fixed-width face's letters.
python3 - "$program/Data/Corvane Prefs" <<'PY'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<6HH", d, 505 + 3 * 14, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 18)
open(sys.argv[1], "wb").write(d)
PY
push=$out/push.txt
: >"$push"
pushing() { printf '%s\n' "$*" | tr ' ' '\t' >>"$push"; }	# fields separated by blanks here, tabs on the line
let_go() { : >"$out/go-$1"; }	# the peer's held transfer of that name goes on

# A text of 100,000 bytes in words, which OCR reads more surely than digits: two first lines, lines of letters,
# and at byte 71,680 the last "s" of "the last shown words", straight followed by "zz past the limit" and lines
# of that. A GIF of two colours in random pixels, so that its rows come evenly over its bytes.
readonly kTextSize=100000 kTextLimit=71680 kPicWidth=240 kPicHeight=180
python3 - "$out/long.txt" "$kTextSize" "$kTextLimit" <<'PY'
import sys
size, limit = int(sys.argv[2]), int(sys.argv[3])
head, filler, last = b"first line of the text\rsecond line follows\r", b"abcdefghij klmnopqrst\r", b"the last shown words"
lines, rest = divmod(limit - len(head) - len(last), len(filler))
assert rest > 1
shown = head + filler * lines + filler[:rest - 1] + b"\r" + last
text = shown + b"zz past the limit\r" * ((size - limit) // 18 + 1)
assert len(shown) == limit
open(sys.argv[1], "wb").write(text[:size])
PY
convert -size ${kPicWidth}x${kPicHeight} xc:gray50 -seed 7 +noise Random -colorspace Gray -threshold 50% \
  -fill '#FF0000' -opaque white -fill '#0000FF' -opaque black -interlace None "$out/slow.gif"
gif_size=$(size_of "$out/slow.gif")
holds=($((gif_size / 3)) $((gif_size * 2 / 3)))

world=$out/world.txt
cat >"$world" <<WORLD
name Queue Test Server
version 151
access FFFFFFFFFFFFFF00
file TEXT ttxt 100000 Gone.txt
hold Gone.txt $out/go-Gone.txt 20000
file TEXT ttxt 1 Long.txt
content Long.txt = $out/long.txt
file BINA dosa 40000 Q1.bin
queue Q1.bin 3
hold Q1.bin $out/go-Q1.bin 0
file BINA dosa 40000 Q2.bin
file BINA dosa 40000 Q3.bin
file GIFf 8BIM 1 Slow.gif
content Slow.gif = $out/slow.gif
hold Slow.gif $out/go-Slow.gif ${holds[*]}
file TEXT ttxt 0 Zero.txt
WORLD
# The root's rows, sorted by the client.
readonly kRowGone=1 kRowLong=2 kRowQ1=3 kRowQ2=4 kRowQ3=5 kRowSlow=6 kRowZero=7

tasks='Tasks \(127\.0\.0\.1\)'
readonly kTasksWidth=$((kTasksRight - kTasksLeft))
at_tasks() { origin_at "$tasks" 6 25; }
task_top() { echo $((31 + 39 * ($1 - 1))); }	# a task row's cell in the tasks window
# A rectangle of a shot, origin-relative, read by OCR: letters and digits only, lower-cased. A margin keeps
# glyphs at the edge of the text from being cut off for OCR (the task rows read better without one).
read_text() { # shot x y w h [margin]
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -bordercolor white -border "${6:-0}" \
    -resize 300% -colorspace Gray "$out/$1-ocr.png"
  tesseract "$out/$1-ocr.png" - --psm 6 2>/dev/null | tr -cd 'A-Za-z0-9' | tr 'A-Z' 'a-z'
}
row_text() { read_text "$1" 4 $(($(task_top "$2") + 2)) $((kTasksWidth - 40)) 16; }	# shot row
# The filled share of a row's bar in percent, along its middle line: the fill from its first pixel, up to the
# face colour that the bar's inside ends in (where nothing is filled), before the bar's white right edge.
bar_percent() { # shot row
  convert "$out/$1.png" -crop "$((kTasksWidth - 20))x1+$((ox + 7))+$((oy + $(task_top "$2") + 25))" +repage txt:- |
    awk 'NR > 1 { c[n++] = substr($3, 2, 6) }
      END { for (end = 1; end < n && c[end] != "FFFFFF"; end++);
        if (end < 3 || end == n) exit
        for (fill = 0; fill < end - 1 && c[fill] != c[end - 1]; fill++);
        print int(100 * fill / (end - 1) + 0.5) }'
}
# The row reads as the words, and its bar is filled about that share (within 3 points).
row_is() { # shot row percent words...
  local got bar
  got=$(row_text "$1" "$2")
  for want in "${@:4}"; do [[ $got == *"$want"* ]] || fail "$1: task row $2 reads '$got', not '$want'"; done
  [ "$3" = - ] && return 0
  bar=$(bar_percent "$1" "$2")
  [ -n "$bar" ] && [ "$bar" -ge $(($3 - 3)) ] && [ "$bar" -le $(($3 + 3)) ] ||
    fail "$1: task row $2's bar is filled ${bar:-?}%, not $3%"
}
rows_are() { # shot, then per row: percent words (one argument, blank-separated)
  local shotname=$1 n=0 spec
  shift
  for spec in "$@"; do
    n=$((n + 1))
    row_is "$shotname" "$n" $spec
  done
}
tasks_show() { # shot specs...
  activate "$tasks" && at_tasks && shows "$@"
}
# Checks that something does not happen: watches for a while.
stays() { # seconds command...
  local deadline=$((SECONDS + $1))
  shift
  while [ $SECONDS -lt $deadline ]; do
    "$@" || return 1
    sleep 0.2
  done
  "$@"
}
reference_of() { peer_log main | sed -nE "s|^download /+$1, reference ([0-9]+).*|\1|p" | tail -1; }
no_202_of() { ! peer_logged main "^download /+$1,"; }
temp_files() { find "$WINEPREFIX/drive_c/users" -iname 'CRVC*' 2>/dev/null | LC_ALL=C sort; }
shift_click_download() { at_files Files && xdotool keydown shift && click 42 15 && xdotool keyup shift; park_mouse; }
view_row() { activate Files && select_row "$1" && click_in Files 96 15; }
preview_title() { echo "View: $1"; }

start_session main "$world" --push "$push"

# ---- The server's queue, the client's queue and Begin Task ----
select_row $kRowQ1
press_download
await_logged main '^download /+Q1\.bin, reference [0-9]+, queue position 3$'
q1=$(reference_of 'Q1\.bin')
await_logged main "^transfer $q1: held after 0 of [0-9]+ bytes$"
activate Files
select_row $kRowQ2
shift_click_download
select_row $kRowQ3
shift_click_download
waiting_3() { rows_are queue-3 "0 alldownloadsslotsarefull q1bin number3intheserverqueue" "- downloadingq2binqueued" \
  "- downloadingq3binqueued"; }
tasks_show queue-3 waiting_3
stays 3 no_202_of 'Q[23]\.bin' || fail "a download given with Shift sent its 202 without Begin Task"

# Notices for no running download's reference and for a task still in the client's queue (reference 0) first:
# once the row shows the known one's, those were dispatched and changed nothing.
pushing 211 107=99999999 116=7
pushing 211 107=0 116=5
pushing 211 107=$q1 116=2
waiting_2() { rows_are queue-2 "33 number2intheserverqueue" "- downloadingq2binqueued" "- downloadingq3binqueued"; }
tasks_show queue-2 waiting_2
pushing 211 107=$q1 116=1
waiting_1() { rows_are queue-1 "67 number1intheserverqueue" "- downloadingq2binqueued" "- downloadingq3binqueued"; }
tasks_show queue-1 waiting_1

# Begin Task on the third row: its 202 goes at once, though the first still waits and the second stays queued.
activate "$tasks"
at_tasks
click 200 $(($(task_top 3) + 10))
park_mouse
click 42 15
park_mouse
await_logged main '^download /+Q3\.bin, reference [0-9]+$'
stays 2 no_202_of 'Q2\.bin' || fail "Begin Task on the third download started the second"
begun() { rows_are begun "- number1intheserverqueue" "- downloadingq2binqueued" "- downloadingq3bin"
  [[ $(row_text begun 3) != *queued* ]] || fail "the begun row still says queued"; }
tasks_show begun begun

# The server's slot comes free: the first arrives, the third after it, and the second starts by itself.
let_go Q1.bin
await_logged main '^download /+Q2\.bin, reference [0-9]+$'
q2=$(reference_of 'Q2\.bin') q3=$(reference_of 'Q3\.bin')
arrived() { [ -f "$downloads/Q$1.bin" ] && [ ! -e "$downloads/Q$1.bin.cpf" ]; }
for q in 1 2 3; do
  ref=q$q
  await_logged main "^transfer ${!ref}: sent [0-9]+ bytes$"
  await arrived $q || fail "Q$q.bin did not arrive: $(ls "$downloads" | tr '\n' ' ')"
  want=$(peer_log main | sed -nE "s/^transfer ${!ref}: data crc32 ([0-9a-f]{8})$/\1/p")
  [ "$(crc_of "$downloads/Q$q.bin")" = "$want" ] || fail "Q$q.bin differs from the server's (crc32 $want)"
done
no_rows() { [ "$(pixel "$1" 120 $(($(task_top 1) + 38)))" != 000000 ] || fail "$1: a task row is left"; }
tasks_show tasks-empty no_rows tasks-empty

# ---- A long text: its first 71,680 bytes and the notice; Ctrl+S saves the whole file ----
before_temp=$(temp_files)
view_row $kRowLong
long=$(preview_title Long.txt)
await_window "$long"
await_logged main '^transfer [0-9]+: sent 100000 bytes$'
at_files "$long"
# OCR takes 0 for o and 1 for l or i now and then in the fixed-width face: both sides are read alike.
alike() { tr 'oli' '011' <<<"$1"; }
text_top() {
  local got
  got=$(read_text long-top 2 2 348 292 10)
  [[ $(alike "$got") == $(alike firstlineofthetextsecondlinefollowsabcdefghijklmnopqrst)* ]] ||
    fail "the text preview does not begin with its first lines (read: $got)"
}
shows long-top text_top
# The window's own small icon at the left of its caption: the page of 404040 with the eye of 2f5fa8.
caption_icon() {
  origin_at "$long" || return 1
  [ "$(count_color preview-caption 0 0 28 24 404040)" -ge 20 ] || fail "the preview's caption shows no page of its icon"
  [ "$(count_color preview-caption 0 0 28 24 2F5FA8)" -ge 12 ] || fail "the preview's caption shows no eye of its icon"
}
shows preview-caption caption_icon
at_files "$long"
[ "$(temp_files | comm -13 <(echo "$before_temp") - | grep -c .)" -eq 1 ] ||
  fail "the text preview keeps no temporary file of its own"
click 150 150
key ctrl+End
park_mouse
# The last lines: the words up to byte 71,680, the separator and the notice at the end, nothing past the limit.
text_end() {
  local got
  got=$(read_text long-end 2 2 348 292 10)
  [[ $(alike "$got") == *$(alike klmnopqrstabcdefthelastshownwordsthisisjustapreviewfortheentiretextsaveordownloadthefile) ]] ||
    fail "the text preview does not end at byte 71,680 with the notice (read: $got)"
  [[ $got != *zz* && $got != *past* ]] || fail "the text preview shows bytes past 71,680 (read: $got)"
}
shows long-end text_end
saved=$out/saved-Long.txt
key ctrl+s
await_window 'Save As' || die "Ctrl+S opened no save dialog"
await_focus 'Save As'
type_text "Z:${saved//\//\\}"
key Return
await_no_window 'Save As'
saved_whole() { cmp -s "$saved" "$out/long.txt"; }
await saved_whole || fail "the saved preview differs from the server's text ($(size_of "$saved" 2>/dev/null) bytes)"
activate "$long"
key ctrl+w
await_no_window "$long"
[ "$(temp_files)" = "$before_temp" ] || fail "the closed text preview left $(temp_files | comm -13 <(echo "$before_temp") -)"

# ---- A GIF in three parts, drawn as each comes ----
view_row $kRowSlow
slow=$(preview_title Slow.gif)
picture=$((kPicWidth * kPicHeight))
drawn() { # shot
  local f
  f=($(window_frame "$slow")) || { echo 0; return; }
  echo $(($(count_color "$1" $((f[0] - ox)) $((f[1] - oy)) "${f[2]}" "${f[3]}" FF0000) +
    $(count_color "$1" $((f[0] - ox)) $((f[1] - oy)) "${f[2]}" "${f[3]}" 0000FF)))
}
ox=0 oy=0
last=0
for part in 1 2; do
  await_logged main "^transfer [0-9]+: held after ${holds[$((part - 1))]} of $gif_size bytes$"
  await_window "$slow"
  part_drawn() {
    local n
    n=$(drawn "gif-$part")
    [ "$n" -gt "$last" ] && [ "$n" -lt "$picture" ] || fail "part $part of the GIF: $n of $picture pixels drawn"
  }
  shows "gif-$part" part_drawn
  last=$(drawn "gif-$part")
  let_go Slow.gif
done
await_logged main "^transfer [0-9]+: sent $gif_size bytes$"
whole_drawn() { [ "$(drawn gif-whole)" -eq "$picture" ] || fail "the whole GIF: $(drawn gif-whole) of $picture pixels"; }
shows gif-whole whole_drawn
activate "$slow"
key ctrl+w
await_no_window "$slow"

# ---- An empty file is not previewed: the "View" box says so, with its caution sign (icon 1000) at the top left ----
view_row $kRowZero
if await_window View && await_focus View; then
  # The box's client area from 3, 22 into its frame; the icon at (10, 10, 42, 42), yellow with a black rim.
  caution_icon() {
    origin_at View 3 22 || return 1
    [ "$(count_color empty-box 10 10 32 32 FFCC00)" -ge 200 ] || fail "the View box shows no caution sign"
    [ "$(count_color empty-box 10 10 32 32 000000)" -ge 100 ] || fail "the View box's caution sign has no rim"
  }
  shows empty-box caution_icon
  key Return
  await_no_window View
fi
has_window "$(preview_title Zero.txt)" && fail "an empty file opened a preview window"

# ---- A preview closed while its data is held: the task ends, nothing is left ----
before_temp=$(temp_files)
before_windows=$(xdotool search --onlyvisible --classname '^corvane\.exe$' 2>/dev/null | sort)
view_row $kRowGone
gone=$(preview_title Gone.txt)
await_logged main '^transfer [0-9]+: held after 20000 of 100000 bytes$'
await_window "$gone"
viewing() { rows_are viewing "- viewinggonetxt"; }
tasks_show viewing viewing
[ "$(temp_files | comm -13 <(echo "$before_temp") - | grep -c .)" -eq 1 ] ||
  fail "the held preview keeps no temporary file of its own"
activate "$gone"
key ctrl+w
await_no_window "$gone"
await_logged main '^transfer [0-9]+: the client closed the connection after 20000 of 100000 bytes$'
same_windows() { [ "$(xdotool search --onlyvisible --classname '^corvane\.exe$' 2>/dev/null | sort)" = "$before_windows" ]; }
stays 3 same_windows || fail "closing the preview mid-transfer left a window or a box"
tasks_show closed no_rows closed
[ "$(temp_files)" = "$before_temp" ] || fail "the closed preview left $(temp_files | comm -13 <(echo "$before_temp") -)"
left=$(find "$program" -path "$program/Data" -prune -o -type f -print | sed "s|^$program/||" | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = "Downloads/Q1.bin Downloads/Q2.bin Downloads/Q3.bin corvane.exe " ] ||
  fail "the program's folder holds $left"
quit_session
finish
