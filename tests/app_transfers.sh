#!/usr/bin/env bash
# File transfers end to end, through real input, against the test peer's console server: a download cut at seeded
# random points of its stream (in the stream's header, its INFO fork and twice in its DATA), each cut showing box
# 128 and leaving a ".cpf" of exactly the data bytes that came, each resumed by Download and box 133 from exactly
# that size, ending identical by CRC-32 with no ".cpf" left; a folder of 50 files cut in the middle of a file and
# resumed: the complete items answered 3, the partial one 2 from its size, the rest 1, the tree identical; a
# folder offering hostile items (dot levels, a backslashed climb, a drive, device names, a colon, empty levels
# and paths, a path past 2,048 bytes, headers under 2 bytes): nothing written outside the target folder, the folder
# going on past each; a file and a folder dragged out of the file window onto another program, which takes them
# whole; levels naming real shortcuts planted in the target: nothing written through them, the drive unchanged
# outside the target; a whole folder's bytes in the hidden box's statistics line and in the total stored at quit.
# What the peer read and answered is checked in its log, what the screen shows in screenshots.
#   app_transfers.sh CLIENT PEER SHORTCUT DROPPER
set -u
client_exe=$1
peer_exe=$2
shortcut_exe=$3
dropper_exe=$4
here=$(cd "$(dirname "$0")" && pwd)
folder=app-transfers
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
source "$here/support/transfer-session.sh"
dropper_pid=
at_exit() {
  peer_stop
  [ -n "$dropper_pid" ] && stop_program "$dropper_pid"
}

seed=${CORVANE_SEED:-$(date +%s)}
RANDOM=$seed
echo "app_transfers: seed $seed (CORVANE_SEED=$seed repeats these cut points)"

make_program

# The peer's stream of a file: "FILP" (24 bytes), the INFO fork (16 + 70 + 2 + name + 2), the DATA fork (16 + data).
readonly kCutName=Cut.bin kCutSize=300000
readonly kDataAt=$((24 + 16 + 70 + 2 + ${#kCutName} + 2 + 16))
# Drawn in this shell, not in a subshell, which would draw from a new seed.
cuts=()
cut_in() { cuts+=($(($1 + (RANDOM * 32768 + RANDOM) % ($2 - $1 + 1)))); }	# first last
cut_in 1 23
cut_in 24 $((kDataAt - 1))
cut_in $((kDataAt + 1)) $((kDataAt + kCutSize / 2))
cut_in $((kDataAt + 1)) $((kDataAt + kCutSize / 4))	# into the resumed stream
echo "app_transfers: the download is cut after ${cuts[*]} bytes of its streams (data from byte $kDataAt)"

# A hostile item header: flags, then path data from levels given as hex (u16 count, per level u16 0, length, name).
hex_of() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
item_hex() { # flags level...
  local flags=$1 out
  shift
  out=$(printf '%04x%04x' "$flags" $#)
  for l in "$@"; do out+=$(printf '0000%02x' $((${#l} / 2)))$l; done
  echo "$out"
}
long_level=$(printf 'L%.0s' $(seq 200))
long_levels=()
for _ in $(seq 11); do long_levels+=("$(hex_of "$long_level")"); done	# 11 levels of 203 bytes: past 2,048
hostile_items=(
  "$(item_hex 0 "$(hex_of ..)" "$(hex_of escaped-dots.txt)")"
  "$(item_hex 0 "$(hex_of .)" "$(hex_of dot.txt)")"
  "$(item_hex 0 "$(hex_of 'a\..\..\x')")"
  "$(item_hex 0 "$(hex_of C:drive.txt)")"
  "$(item_hex 0 "$(hex_of CON)")"
  "$(item_hex 0 "$(hex_of $'LPT\xB9')")"
  "$(item_hex 0 "$(hex_of a:s)")"
  "$(item_hex 1 "$(hex_of ..)")"
  "$(item_hex 0 "" "$(hex_of empty-level.txt)")"
  "$(item_hex 0)"
  "$(item_hex 0 "${long_levels[@]}")"
  "00"
  ""
)

world=$out/world.txt
{
  echo "name Transfers Test Server"
  echo "version 151"
  echo "access FFFFFFFFFFFFFF00"
  echo "file BINA dosa $kCutSize $kCutName"
  echo "files 50 BINA dosa 3000 Fifty/F#.bin"
  echo "file BINA dosa 500 Hostile/inside.bin"
  echo "cut ${cuts[*]}"
} >"$world"

# ---- A download cut at seeded random points, resumed each time ----
start_session main
cpf=$downloads/$kCutName.cpf
held=0	# the data bytes the client holds
for i in "${!cuts[@]}"; do
  activate Files
  select_row 1	# Cut.bin, the root's first row
  if [ -f "$cpf" ]; then
    press_download
    answer_box Download "resume-$i"
    await_logged main "^download /+$kCutName from $held, reference [0-9]+$"
  else
    press_download
    await_logged main "^download /+$kCutName, reference [0-9]+$"
  fi
  stream=$((held ? kCutSize - held + kDataAt : kCutSize + kDataAt))
  await_logged main "^transfer [0-9]+: cut after ${cuts[$i]} of $stream bytes$"
  answer_box Transfer "lost-$i"
  # The partial file holds exactly the data bytes that came; one that came without data is not kept.
  came=$((cuts[i] > kDataAt ? cuts[i] - kDataAt : 0))
  held=$((held + came))
  if [ "$held" -gt 0 ]; then
    [ -f "$cpf" ] || { fail "cut $i (${cuts[$i]} bytes): no $kCutName.cpf"; continue; }
    [ "$(size_of "$cpf")" -eq "$held" ] || fail "cut $i: the partial file holds $(size_of "$cpf") bytes, not $held"
  else
    [ ! -e "$cpf" ] || fail "cut $i (${cuts[$i]} bytes, before the data): a partial file of $(size_of "$cpf") bytes"
  fi
  [ ! -e "$downloads/$kCutName" ] || fail "cut $i: the download was named complete"
done
activate Files
select_row 1
press_download
answer_box Download resume-last
await_logged main "^download /+$kCutName from $held, reference [0-9]+$"
await_logged main "^transfer [0-9]+: sent $((kCutSize - held + kDataAt)) bytes$"
got_whole() { [ -f "$downloads/$kCutName" ] && [ ! -e "$cpf" ]; }
await got_whole || fail "the last download left $(ls "$downloads")"
want=$(peer_log main | sed -nE 's/^transfer [0-9]+: data crc32 ([0-9a-f]{8})$/\1/p' | tail -1)
[ "$(crc_of "$downloads/$kCutName")" = "$want" ] ||
  fail "the resumed download differs: crc32 $(crc_of "$downloads/$kCutName"), the server's $want"
[ "$(size_of "$downloads/$kCutName")" -eq "$kCutSize" ] || fail "the download holds $(size_of "$downloads/$kCutName") bytes"

# ---- A folder of 50 files cut in the middle of a file, resumed item by item ----
# The folder's stream budget ends 1,000 bytes into the 20th file's data.
item_stream=$((24 + 16 + 70 + 2 + 7 + 2 + 16 + 3000))	# "F01.bin"
folder_cut=$((19 * item_stream + 24 + 16 + 70 + 2 + 7 + 2 + 16 + 1000))
sed -i "s/^cut .*/cut $folder_cut/" "$world"
quit_session
start_session folder
activate Files
select_row 2	# Fifty
press_download
await_logged folder "^transfer [0-9]+: cut in /F20.bin after $folder_cut stream bytes$"
answer_box Transfer folder-lost
for n in $(seq -w 1 19); do [ -f "$downloads/Fifty/F$n.bin" ] || fail "the cut folder download lacks F$n.bin"; done
[ "$(size_of "$downloads/Fifty/F20.bin.cpf" 2>/dev/null)" = 1000 ] ||
  fail "the cut item is not a partial file of 1,000 bytes: $(ls "$downloads/Fifty" | tail -3)"
[ "$(ls "$downloads/Fifty" | wc -l)" -eq 20 ] || fail "the cut folder download holds $(ls "$downloads/Fifty" | wc -l) items"
activate Files
select_row 2
press_download
answer_box Download folder-resume
await_logged folder '^transfer [0-9]+: 50 items offered$'
second=$(peer_log folder | grep -aE '^transfer [0-9]+: item ' | awk -F': ' '{ print $1 }' | sort -u | tail -1)
answers() { peer_log folder | grep -aF "$second: item " | grep -aE ': [123]$' | sed -E 's/^.*item \/(F[0-9]+)\.bin: /\1 /'; }
want_answers=$( (for n in $(seq -w 1 19); do echo "F$n 3"; done; echo "F20 2"; for n in $(seq 21 50); do echo "F$n 1"; done))
[ "$(answers)" = "$want_answers" ] || fail "the resumed folder's answers: $(answers | tr '\n' ' ')"
logged folder "^$second: item /F20.bin: resumes at 1000$"
folder_whole() { [ "$(ls "$downloads/Fifty" | grep -c '\.bin$')" -eq 50 ] && ! ls "$downloads/Fifty" | grep -q '\.cpf$'; }
await folder_whole || fail "the resumed folder holds $(ls "$downloads/Fifty" | tr '\n' ' ')"
# Each item's CRC-32 against the last one the peer sent of it: one program for all, python starts slowly.
crcs_of() { python3 -c 'import os, sys, zlib
for n in sorted(os.listdir(sys.argv[1])):
    print(n, "%08x" % zlib.crc32(open(os.path.join(sys.argv[1], n), "rb").read()))' "$1"; }
sent_crcs() { peer_log folder | sed -nE 's|^transfer [0-9]+: item /([^/]+): sent, data crc32 ([0-9a-f]{8})$|\1 \2|p' |
  awk '{ last[$1] = $2 } END { for (n in last) print n, last[n] }' | LC_ALL=C sort; }
[ "$(crcs_of "$downloads/Fifty" | LC_ALL=C sort)" = "$(sent_crcs)" ] ||
  fail "the resumed folder differs from the server's: $(diff <(crcs_of "$downloads/Fifty" | LC_ALL=C sort) <(sent_crcs) | head -5 | tr '\n' ' ')"

# ---- Hostile folder items: nothing written outside the target ----
sed -i '/^cut /d' "$world"
for h in "${hostile_items[@]}"; do echo "item Hostile $h" >>"$world"; done
quit_session
before=$(tree_listing)
start_session hostile
activate Files
select_row 3	# Hostile
press_download
await_logged hostile "^transfer [0-9]+: $((1 + ${#hostile_items[@]})) items offered$"
# Refused (answered 3): dot levels, an empty level or path, a path past 2,048 bytes, headers under 2 bytes; the
# rest are taken under the name rules, inside the target. "LPT¹" becomes "-PT¹", which lands where the file
# system can store it and is refused where it cannot (a prefix whose host names are ASCII): the folder goes on.
answers=$(peer_log hostile | sed -nE 's/^transfer [0-9]+: item raw item [0-9]+: ([123])$/\1/p' | tr -d '\n')
[[ $answers =~ ^33111[13]1333333$ ]] ||
  fail "the hostile items' answers: $answers, not 33111(1 or 3)1333333"
device_landed=$([ "${answers:5:1}" = 1 ] && echo 1 || echo 0)
logged hostile '^transfer [0-9]+: item /inside.bin: 1$'
hostile_done() { [ -f "$downloads/Hostile/inside.bin" ] && ! find "$downloads/Hostile" -name '*.cpf' | grep -q .; }
await hostile_done || fail "the hostile folder's download did not end: $(find "$downloads/Hostile" | tr '\n' ' ')"
after=$(tree_listing)
[ -z "$(comm -23 <(echo "$before") <(echo "$after"))" ] || fail "the hostile folder removed items"
outside=$(comm -13 <(echo "$before") <(echo "$after") | grep -v '^\./Downloads/Hostile\(/\|$\)' | tr '\n' ' ')
[ -z "$outside" ] || fail "the hostile folder wrote outside its target: $outside"
[ "$(find "$downloads/Hostile" -type f | wc -l)" -eq $((5 + device_landed)) ] ||
  fail "the hostile folder holds $(find "$downloads/Hostile" -type f | tr '\n' ' ')"
if [ "$device_landed" = 1 ]; then
  [ -f "$downloads/Hostile/-PT¹" ] || fail "LPT¹ was taken but did not land as -PT¹: $(ls "$downloads/Hostile" | tr '\n' ' ')"
fi
for n in escaped-dots.txt dot.txt C:drive.txt drive.txt empty-level.txt x; do
  found=$(find "$out" "$WINEPREFIX/drive_c" -maxdepth 3 -name "$n" 2>/dev/null | grep -v "^$downloads/Hostile/")
  [ -z "$found" ] || fail "a hostile item reached $found"
done
shot hostile-done
quit_session

# ---- A file and a folder dragged out of the file window onto another program's window: the drop waits while each
# is downloaded where it was promised (the temporary folder), and the other program copies it whole ----
copied=$out/copied
rm -rf "$copied" && mkdir -p "$copied"
{
  echo "name Transfers Test Server"
  echo "version 151"
  echo "access FFFFFFFFFFFFFF00"
  echo "files 4 TEXT ttxt 5000 Dragdir/D#.txt"
  echo "file TEXT ttxt 700 Dragdir/Inner/Deep.txt"
  echo "file TEXT ttxt 150000 Dragged.txt"
} >"$world"
start_session dragout
start_program dropper "$dropper_exe" --into "$(printf 'Z:%s' "$copied" | tr / '\\')"
dropper_pid=$pid
expect '^ready peer$'
# Its temporary folder (C:\...) on this side: what an earlier run left there must not answer for this one.
temp_dir=$WINEPREFIX/drive_c/$(lines | sed -nE 's/^peertemp folder=[Cc]:\\(.*)$/\1/p' | tr '\\' / | sed 's|/$||')
[ -d "$temp_dir" ] || die "no temporary folder at $temp_dir"
for n in Dragdir Dragged.txt; do rm -rf "${temp_dir:?}/$n" "$temp_dir/$n.cpf"; done
await_window Peer
# Pressed on the row's name, released over the other program's window; in steps short enough that the first
# stays on the row, where the list sees the press move.
drag_out() { # row
  activate Files
  at_files Files
  drag 48 "$(row_y "$1")" $((750 - ox)) $((200 - oy)) 40
  park_mouse
}
drag_out 2	# Dragged.txt
expect '^peerfile name=Dragged\.txt '
expect '^peercopy name=Dragged\.txt copied$'
expect '^peerdrop$'
want=$(peer_log dragout | sed -nE 's/^transfer [0-9]+: data crc32 ([0-9a-f]{8})$/\1/p' | tail -1)
[ -n "$want" ] || fail "the dragged file was not downloaded"
[ "$(crc_of "$copied/Dragged.txt" 2>/dev/null)" = "$want" ] ||
  fail "the dragged file arrived as $(size_of "$copied/Dragged.txt" 2>/dev/null) bytes, not whole (crc32 $want)"
drag_out 1	# Dragdir
expect '^peercopy name=Dragdir copied$'
expect '^peerdrop$'
# Each file of the copied tree by its path in the folder, with its CRC-32, against what the server sent of it.
tree_crcs() { python3 -c 'import os, sys, zlib
for d, _, files in os.walk(sys.argv[1]):
    for n in files:
        p = os.path.join(d, n)
        print(os.path.relpath(p, sys.argv[1]), "%08x" % zlib.crc32(open(p, "rb").read()))' "$1" | LC_ALL=C sort; }
sent_items() { peer_log dragout | sed -nE 's|^transfer [0-9]+: item /(.+): sent, data crc32 ([0-9a-f]{8})$|\1 \2|p' | LC_ALL=C sort; }
[ "$(sent_items | wc -l)" -eq 5 ] || fail "the dragged folder sent $(sent_items | wc -l) files, not 5"
[ "$(tree_crcs "$copied/Dragdir")" = "$(sent_items)" ] ||
  fail "the dragged folder arrived unlike the server's: $(diff <(tree_crcs "$copied/Dragdir") <(sent_items) | head -6 | tr '\n' ' ')"
partials=$(find "$temp_dir" -name '*.cpf' | tr '\n' ' ')
[ -z "$partials" ] || fail "partial files left in the temporary folder: $partials"
stop_program "$dropper_pid"
dropper_pid=
quit_session

# ---- A level naming a shortcut planted in the target: nothing written through it, nothing outside the target ----
# The client runs from the prefix's own drive this time, so that the drive that holds the target is listed whole
# before and after. The target holds real shortcuts: "Link.lnk" to a folder outside it and "Twin.cpf.lnk" to a
# file outside it, where the partial file of an item "Twin" would go.
c_drive=$WINEPREFIX/drive_c
c_path() { printf 'C:%s' "${1#"$c_drive"}" | tr / '\\'; }
rm -rf "$c_drive/app-transfers"
make_program "$c_drive/app-transfers/client"
planted=$downloads/Planted
beyond=$c_drive/app-transfers/beyond
mkdir -p "$planted" "$beyond"
printf 'not to be written' >"$beyond/victim.bin"
run_program "$shortcut_exe" "$(c_path "$planted/Link.lnk")" "$(c_path "$beyond")" | grep -q '^made ' ||
  die "no shortcut Link.lnk"
run_program "$shortcut_exe" "$(c_path "$planted/Twin.cpf.lnk")" "$(c_path "$beyond/victim.bin")" | grep -q '^made ' ||
  die "no shortcut Twin.cpf.lnk"
planted_items=(
  "$(item_hex 0 "$(hex_of Link)" "$(hex_of in.txt)")"
  "$(item_hex 0 "$(hex_of Link.lnk)" "$(hex_of in.txt)")"
  "$(item_hex 0 "$(hex_of Link.lnk)")"
  "$(item_hex 1 "$(hex_of Link.lnk)")"
  "$(item_hex 0 "$(hex_of Twin)")"
)
{
  echo "name Transfers Test Server"
  echo "version 151"
  echo "access FFFFFFFFFFFFFF00"
  echo "file BINA dosa 500 Planted/inside.bin"
  for h in "${planted_items[@]}"; do echo "item Planted $h"; done
} >"$world"
# Names and sizes of every item on the drive but the target's and the client's own folders (its data, whose
# preferences it writes at the end, and its bookmarks, made at its start).
drive_listing() {
  (cd "$c_drive" && find . -path ./app-transfers/client/Downloads/Planted -prune -o \
    -path ./app-transfers/client/Data -prune -o -path ./app-transfers/client/Bookmarks -prune -o \
    -type f -printf '%p %s\n' -o -print | LC_ALL=C sort)
}
links_before=$(cd "$planted" && cksum Link.lnk Twin.cpf.lnk)
drive_before=$(drive_listing)
start_session planted
activate Files
select_row 1	# Planted
press_download
answer_box Download planted-resume	# the target is there already: resumed, nothing replaced
await_logged planted "^transfer [0-9]+: $((1 + ${#planted_items[@]})) items offered$"
# The levels through a shortcut, or naming one, are refused; "Twin" lands beside "Twin.cpf.lnk" as a file of its own.
answers=$(peer_log planted | sed -nE 's/^transfer [0-9]+: item raw item [0-9]+: ([123])$/\1/p' | tr -d '\n')
[ "$answers" = 33331 ] || fail "the planted items' answers: $answers, not 33331"
logged planted '^transfer [0-9]+: item /inside.bin: 1$'
planted_done() { [ -f "$planted/inside.bin" ] && [ -f "$planted/Twin" ] && ! find "$planted" -name '*.cpf' | grep -q .; }
await planted_done || fail "the planted folder's download did not end: $(ls "$planted" | tr '\n' ' ')"
[ "$(cd "$planted" && ls | LC_ALL=C sort | tr '\n' ' ')" = 'Link.lnk Twin Twin.cpf.lnk inside.bin ' ] ||
  fail "the planted target holds $(ls "$planted" | tr '\n' ' ')"
[ "$(cd "$planted" && cksum Link.lnk Twin.cpf.lnk)" = "$links_before" ] || fail "a planted shortcut changed"
[ "$(cat "$beyond/victim.bin")" = 'not to be written' ] || fail "a download wrote through Twin.cpf.lnk"
[ "$(ls "$beyond")" = victim.bin ] || fail "a download wrote through Link.lnk: $(ls "$beyond" | tr '\n' ' ')"
shot planted-done
quit_session
drive_after=$(drive_listing)
[ "$drive_after" = "$drive_before" ] ||
  fail "the drive changed outside the target: $(diff <(echo "$drive_before") <(echo "$drive_after") | head -8 | tr '\n' ' ')"
rm -rf "$c_drive/app-transfers"

# ---- A folder download in the session's totals: the statistics line, and the total stored at quit ----
# A program folder of its own, whose totals start at 0.
make_program "$out/client-totals"
{
  echo "name Transfers Test Server"
  echo "version 151"
  echo "access FFFFFFFFFFFFFF00"
  echo "files 2 BINA dosa 524288 Totals/T#.bin"
} >"$world"
# Each file's stream: "FILP" (24), the INFO fork (16 + 70 + 2 + 6 + 2) and the DATA fork (16 + 524,288).
readonly kTotalsStreams=$((2 * (24 + 16 + 70 + 2 + 6 + 2 + 16 + 524288)))
start_session totals
activate Files
select_row 1	# Totals
press_download
totals_whole() { [ -f "$downloads/Totals/T1.bin" ] && [ -f "$downloads/Totals/T2.bin" ] && ! ls "$downloads/Totals" | grep -q '\.cpf$'; }
await totals_whole || fail "the totals folder's download did not end: $(ls "$downloads/Totals" | tr '\n' ' ')"
# The hidden box's statistics line, sent as public chat: 1,048,848 bytes are 1M.
activate 'Corvane Connect'
key ctrl+F12
if await_window Secret && await_focus Secret; then
  type_text brag
  key Return	# Execute
  await_no_window Secret
fi
await_logged totals '^read 105 id [0-9]+: 101 \([0-9]+ bytes\) "1M downloaded, 0K uploaded, 0K chat, '
quit_session
stored=$(python3 -c 'import struct, sys; print(struct.unpack_from("<I", open(sys.argv[1], "rb").read(), 200)[0])' \
  "$program/Data/Corvane Prefs")
[ "$stored" = "$kTotalsStreams" ] || fail "the stored download total is $stored bytes, not the folder's $kTotalsStreams"
finish
