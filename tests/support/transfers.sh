# What the transfer scripts share (source it after e2e.sh and peer-session.sh, with client_exe, peer_exe and world
# set): a copy of the client in a folder of its own with its preferences, the console peer and its log, a session
# on the list window of the server's root, its rows and Download button, boxes answered, and the quit.

# The client in $out/client, writing into $downloads; the preferences record (784 bytes, little-endian): the main
# window at the top left, the tasks window where given, no tooltips, transfers not queued, folders browsed in
# place, the list window style.
make_program() { # [tasks window: left top right bottom]
  program=$out/client
  downloads=$program/Downloads
  mkdir -p "$program/Data"
  cp "$client_exe" "$program/corvane.exe"
  cp "$(dirname "$client_exe")/Data/corvane.dat" "$program/Data/"
  python3 - "$program/Data/Corvane Prefs" "${@:-990 880 1260 1000}" <<'PY'
import struct, sys
d = bytearray(784)
struct.pack_into("<HH", d, 0, 7, 0b11)
struct.pack_into("<4i", d, 4, 10, 40, 410, 88)
struct.pack_into("<4i", d, 20, *map(int, " ".join(sys.argv[2:]).split()))
name = b"Tester"
d[344] = len(name)
d[345:345 + len(name)] = name
d[754] = 0
open(sys.argv[1], "wb").write(d)
PY
}

peer_log() { tr -d '\r' <"$out/peer-$1.log"; }
peer_logged() { peer_log "$1" | grep -Eq -- "$2"; }
logged() { peer_logged "$1" "$2" || fail "$1: the peer logged no line matching '$2'"; }
await_logged() { # name pattern
  await peer_logged "$1" "$2" && return 0
  fail "$1: the peer logged no line matching '$2'"
}
count_logged() { peer_log "$1" | grep -Ec -- "$2"; }
has_count_logged() { [ "$(count_logged "$1" "$2")" -ge "$3" ]; }
start_peer() { # name [world [more arguments]]
  peer_start "$peer_exe" "$out/peer-$1.log" 900 --world "${2:-$world}" --scenario no-agreement --once "${@:3}" &&
    return 0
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
start_session() { # name [world [more peer arguments]]
  session=$1
  start_peer "$session" "${@:2}"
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
