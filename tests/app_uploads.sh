#!/usr/bin/env bash
# Uploads end to end, through real input, against the test peer's console server, the files dropped by another
# program: an upload the peer cuts at a seeded random point, resumed through box 134 from exactly what the peer
# holds, ending identical by CRC-32; a folder upload holding a shortcut to the profile folder and a loop back to
# itself: nothing outside the folder goes up (the peer's stored tree is the folder's own) and the walk ends.
#   app_uploads.sh CLIENT PEER DROPPER SHORTCUT
set -u
client_exe=$1
peer_exe=$2
dropper_exe=$3
shortcut_exe=$4
here=$(cd "$(dirname "$0")" && pwd)
folder=app-uploads
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
source "$here/support/transfer-session.sh"
dropper_pid=
at_exit() { [ -n "$dropper_pid" ] && stop_program "$dropper_pid"; peer_stop; }

seed=${CORVANE_SEED:-$(date +%s)}
RANDOM=$seed
echo "app_uploads: seed $seed (CORVANE_SEED=$seed repeats the cut point)"

make_program
win_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# The file: 16 MiB of bytes drawn from the seed. The cut falls in its first 4 MiB, so that the client still holds
# bytes when the peer closes: a close after every byte has left the client cannot be told from the server's "all".
readonly kName=Big.bin kSize=16777216
readonly kDataAt=$((24 + 16 + 74 + ${#kName} + 16))	# "FILP", the INFO fork, the DATA fork's header
source_file=$out/up/$kName
mkdir -p "$out/up"
python3 - "$source_file" "$seed" "$kSize" <<'PY'
import random, sys
random.seed(int(sys.argv[2]))
open(sys.argv[1], "wb").write(random.randbytes(int(sys.argv[3])))
PY
cut=$((1 + (RANDOM * 32768 + RANDOM) % (4 * 1048576)))
echo "app_uploads: the upload is cut after $cut bytes of its stream (data from byte $kDataAt)"

world=$out/world.txt
{
  echo "name Uploads Test Server"
  echo "version 151"
  echo "access FFFFFFFFFFFFFF00"
  echo "folder Uploads"
  echo "cut $cut"
} >"$world"

# The dropper's window takes a press at its content (600, 100, 300 x 200) and drags its paths; they are dropped
# on the list window of Uploads, below its rows: into the window's own folder.
drop_on_uploads() { # path...
  local p paths=()
  for p in "$@"; do paths+=("$(win_path "$p")"); done
  start_program dropper "$dropper_exe" "${paths[@]}"
  dropper_pid=$pid
  expect '^ready peer$'
  await_window Peer
  at_files Uploads || return 1
  local x=$((ox + 120)) y=$((oy + $(row_y 6)))
  ox=0 oy=0
  drag 700 200 "$x" "$y" 12
  park_mouse
  expect '^peerdrag result=drop'
  stop_program "$dropper_pid"
  dropper_pid=
}
# The reference the peer gave the n-th request of the type (1-based), and that request's line.
request_line() { peer_log "$session" | grep -a "^read $1 id " | sed -n "${2}p"; }
has_request() { [ -n "$(request_line "$1" "$2")" ]; }
reference_of() { # type n
  local id
  id=$(request_line "$1" "$2" | sed -nE 's/^read [0-9]+ id ([0-9]+):.*/\1/p')
  [ -n "$id" ] || return 1
  await_logged "$session" "^sent reply $1 id $id: 107 \\(4 bytes\\) = [0-9]+" >/dev/null &&
    peer_log "$session" | grep -a "^sent reply $1 id $id: " | sed -nE 's/^[^:]*: 107 \(4 bytes\) = ([0-9]+).*/\1/p' | head -1
}

# ---- An upload cut by the peer at a seeded point, resumed through box 134 ----
start_session upload
select_row 1	# Uploads, opened in place
key Return
await_window Uploads || die "Return opened no Uploads"
await_logged upload '^read 200 id [0-9]+: 202 \([0-9]+ bytes\) "/Uploads"$'
drop_on_uploads "$source_file"
await has_request 203 1 || die "the dropped file started no upload"
stream=$((kDataAt + kSize))
request_line 203 1 | grep -aqE "; 108 \\([0-9] bytes\\) = $stream\$" ||
  fail "the first upload's request: $(request_line 203 1)"
ref=$(reference_of 203 1)
await_logged upload "^transfer $ref: received $cut of $stream bytes, kept as the partial file$"
answer_box Transfer upload-lost
held=$((cut > kDataAt ? cut - kDataAt : 0))	# the data bytes the peer holds
drop_on_uploads "$source_file"
answer_box Upload upload-resume
await has_request 203 2 || die "the resumed upload sent no request"
# A resume asks with 204 = 1 and no size; the header then carries exactly the stream the peer lacks.
request_line 203 2 | grep -aqE '; 204 \([0-9] bytes\) = 1$' || fail "the resumed upload's request: $(request_line 203 2)"
ref=$(reference_of 203 2)
logged upload "^upload /Uploads/$kName resuming at $held, reference $ref$"
rest=$((kDataAt + kSize - held))
await_logged upload "^transfer $ref: received $rest of $rest bytes, the file is whole$"
want=$(crc_of "$source_file")
logged upload "^transfer $ref: data crc32 $want$"
shot upload-done

# ---- A folder upload holding a shortcut to the profile folder and a loop back to the folder ----
# Made in this run's folder: files at two depths, an empty folder, a real shortcut to the prefix's profile folder,
# and in Sub a junction back to the folder itself (where the prefix cannot make one, a symbolic link instead).
tree=$out/up/Tree
mkdir -p "$tree/Sub/Deep" "$tree/Empty"
printf 'top level' >"$tree/a.txt"
head -c 150000 "$source_file" >"$tree/Sub/b.bin"
printf 'deep down' >"$tree/Sub/Deep/c.txt"
profile=$WINEPREFIX/drive_c/users/$(id -un)
[ -d "$profile" ] || die "no profile folder $profile"
run_program "$shortcut_exe" "$(win_path "$tree/Profile.lnk")" "C:\\users\\$(id -un)" | grep -q '^made ' ||
  die "no shortcut to the profile folder"
made=$(run_program "$shortcut_exe" --junction "$(win_path "$tree/Sub/Loop")" "$(win_path "$tree")" | tr -d '\r')
if [[ $made == made* ]]; then
  echo "app_uploads: Sub/Loop is a junction to the folder"
else
  echo "app_uploads: the prefix made no junction ($made); Sub/Loop is a symbolic link to the folder"
  ln -s ../../Tree "$tree/Sub/Loop"
fi
# What may go up: the folder's own items, never through the shortcut or the loop.
own_items() { (cd "$tree" && find . -mindepth 1 \( -name Profile.lnk -o -path ./Sub/Loop \) -prune -o -print |
  sed -E 's|^\.||' | LC_ALL=C sort); }
items=$(own_items)
files_size=$(cd "$tree" && find . -path ./Sub/Loop -prune -o -type f -not -name Profile.lnk -printf '%s\n' |
  awk '{ n += $1 } END { print n }')
drop_on_uploads "$tree"
await has_request 213 1 || die "the dropped folder started no folder upload"
ref=$(reference_of 213 1)
count=$(echo "$items" | grep -c .)
logged upload "^folder upload /Uploads/Tree: $count items, $files_size bytes, reference $ref$"
await_logged upload "^transfer $ref: $count items taken$"
# The peer's stored tree: each folder made, each file stored whole with the local file's CRC-32.
stored() { peer_log upload | sed -nE "s#^transfer $ref: item (/[^:]*): (folder|stored .*)\$#\\1#p" | LC_ALL=C sort; }
[ "$(stored)" = "$items" ] ||
  fail "the peer stored $(stored | tr '\n' ' '), not the folder's own $(echo "$items" | tr '\n' ' ')"
for f in /a.txt /Sub/b.bin /Sub/Deep/c.txt; do
  logged upload "^transfer $ref: item $f: stored $(size_of "$tree$f") bytes, data crc32 $(crc_of "$tree$f")$"
done
has_window Transfer && fail "the folder upload ended in box 128"
shot folder-done
activate Uploads
quit_session

finish
