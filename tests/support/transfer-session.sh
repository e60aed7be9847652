# What the transfer scripts share (source it after e2e.sh and peer-session.sh, with client_exe, peer_exe and
# world set): the client's program folder, a session against the peer's console server in the list window
# style, the peer's log, the file window's rows and buttons, boxes, sizes and CRCs.
#   make_program [FOLDER]        $program (the client with its data and preferences; $out/client unless given),
#                                $downloads
#   start_session NAME [WORLD]   the peer (log $out/peer-NAME.log), the client, connected, a file window open
#   quit_session                 Ctrl+Q, the client's exit status, the peer's end

make_program() {
  program=${1:-$out/client}
  mkdir -p "$program/Data"
  cp "$client_exe" "$program/corvane.exe"
  cp "$(dirname "$client_exe")/Data/corvane.dat" "$program/Data/"
  downloads=$program/Downloads
  # The preferences record (784 bytes, little-endian): the main and tasks windows out of the way at the top left
  # and bottom right, no tooltips, transfers not queued, folders browsed in place, the list window style.
  python3 - "$program/Data/Corvane Prefs" <<'PY'
import struct, sys
d = bytearray(784)
struct.pack_into("<HH", d, 0, 7, 0b11)
struct.pack_into("<4i", d, 4, 10, 40, 410, 88)
struct.pack_into("<4i", d, 20, 990, 880, 1260, 1000)
name = b"Tester"
d[344] = len(name)
d[345:345 + len(name)] = name
d[754] = 0
open(sys.argv[1], "wb").write(d)
PY
}

start_peer() { # name [world]
  peer_start "$peer_exe" "$out/peer-$1.log" 900 --world "${2:-$world}" --scenario no-agreement --once && return 0
  die "$1: the peer did not start ($(cat "$out/peer-$1.log.stderr"))"
}
park_mouse() { xdotool mousemove 1270 4; }
at_files() { origin_at "$1" 6 25; }
click_in() { # title x y
  at_files "$1" || return 1
  click "$2" "$3"
  park_mouse
}
# The list window's rows below the button strip; the Download button is the strip's second.
row_y() { echo $((31 + 19 * ($1 - 1) + 9)); }
select_row() { click_in Files 60 "$(row_y "$1")"; }
press_download() { click_in Files 42 15; }
crc_of() { python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$1"; }
size_of() { stat -c %s "$1"; }
# Each box of the title is answered by Return, its first button; shot first.
answer_box() { # title shot
  await_window "$1" || { fail "no box '$1' ($2)"; return 1; }
  await_focus "$1"
  shot "$2"
  key Return
  await_no_window "$1"
}

start_client() { start_program "client-$1" "$program/corvane.exe"; client_pid=$pid; }
connect_to() { # port
  open_connect || return 1
  type_text "127.0.0.1:$1"
  key Return
  await_no_window Connect
}
start_session() { # name [world]
  session=$1
  start_peer "$session" "${2:-}"
  start_client "$session"
  await_window 'Corvane Connect' 120 || die "no main window"
  connect_to "$peer_port"
  await_logged "$session" '^read 300 '
  activate 'Corvane Connect'
  key F4
  await_window Files || die "F4 opened no file window"
  await_focus Files
  await_logged "$session" '^read 200 id [0-9]+: no fields$'
  park_mouse
}
quit_session() {
  key ctrl+q
  wait_exit "$client_pid" 60 || fail "the client did not quit"
  [ "${exit_code:-1}" -eq 0 ] || fail "the client ended with exit code ${exit_code:-none}"
  await_logged "$session" '^stopping: done$'
  peer_stop
}
transfers_done() { has_count_logged "$session" '^transfer [0-9]+: ' "$1"; }
# Everything in the program's folder but the client's own data: what a transfer wrote.
tree_listing() { (cd "$program" && find . -path ./Data -prune -o -print | LC_ALL=C sort); }
