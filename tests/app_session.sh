#!/usr/bin/env bash
# The client's session end to end, through real input, against the test peer's console server: the first start
# to the main window and its wizard; Ctrl+K and the Connect window; login, the agreement, Agree, the user list and
# the 354's privileges on the toolbar; the Disconnect button; a server that sends no 354 (the toolbar's privileged
# buttons stay shown); Disagree; a server's disconnect message (one box, its text as sent); a login the server
# refuses; an older server without agreement; a refused handshake; the public chat's colours and size set in the
# options; quit, the preferences file's bytes; a restart with the windows back in place, the chat's colours and size
# as saved and no wizard; Ctrl+Q under the agreement; a start with no sound output (box 138; the sound switch stored
# clear) and a file window kind past the explorer's.
# Texts on screen are read back by OCR; what the peer read is checked in its log.
#   app_session.sh CLIENT PEER
set -u
client_exe=$1
peer_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=app-session
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
at_exit() { peer_stop; }
login=guest
password=s3cretPw

# The program folder the client runs from: its Data folder, with the resource file and (later) its preferences.
program=$out/client
mkdir -p "$program/Data"
cp "$client_exe" "$program/corvane.exe"
cp "$(dirname "$client_exe")/Data/corvane.dat" "$program/Data/"
prefs="$program/Data/Corvane Prefs"

# A world of the peer's with texts of its own, so what reaches the screen can only have come from it; its 354
# grants every privilege the toolbar tests but Broadcast (bit 32).
world=$out/world.txt
cat >"$world" <<'WORLD'
name Session Test Server
version 151
banner 0
agreement These are the house rules of the session test.
user 1 128 0 Marigold
user 2 0 1 Tamarind
user 3 142 2 Juniper
access FFFFFFFF7FFFFF00
goodbye Maintenance %#s at 100%d, goodbye.
WORLD

start_client() { start_program "client-$1" "$program/corvane.exe"; }
# Waits for the client to end by itself; its status in exit_code.
client_ended() { wait_exit "$pid" || { fail "the client did not end"; stop_program; return 1; }; }

# The window's frame from the last shot, enlarged for OCR: its words with their boxes in window coordinates.
ocr_words() { # shot title
  local g
  g=($(window_frame "$2")) || return 1
  convert "$out/$1.png" -crop "${g[2]}x${g[3]}+${g[0]}+${g[1]}" +repage -resize 300% -colorspace Gray \
    "$out/$1-ocr.png"
  tesseract "$out/$1-ocr.png" - --psm 11 tsv 2>/dev/null |
    awk -F'\t' 'NR > 1 && $12 != "" { printf "%d %d %s\n", ($7 + $9 / 2) / 3, ($8 + $10 / 2) / 3, $12 }' \
    >"$out/$1-words.txt"
}
# The window's text as one line without spaces (OCR is unsure of spaces between words), from the shot.
window_text() { # shot title
  local g
  g=($(window_frame "$2")) || return 1
  convert "$out/$1.png" -crop "${g[2]}x${g[3]}+${g[0]}+${g[1]}" +repage -resize 300% -colorspace Gray \
    "$out/$1-text.png"
  tesseract "$out/$1-text.png" - --psm 6 2>/dev/null | tr -d ' \n'
}
# The main window's status line alone (its icons confuse a reading of the whole window).
status_text() { # shot
  local g
  g=($(window_frame 'Corvane Connect')) || return 1
  convert "$out/$1.png" -crop "$((g[2] - 8))x18+$((g[0] + 4))+$((g[1] + g[3] - 22))" +repage -resize 300% \
    -colorspace Gray "$out/$1-status.png"
  tesseract "$out/$1-status.png" - --psm 7 2>/dev/null | tr -d ' \n'
}
matches() { # what-for got text...
  local what=$1 got=$2
  shift 2
  for want in "$@"; do
    [[ $got == *"${want// /}"* ]] || fail "$what does not show '$want' (read: $got)"
  done
}
# Shots until the status line (or a window) shows every text; the last shot stays.
status_shows() { matches "$1: the status line" "$(status_text "$1")" "${@:2}"; }
await_status() { shows "$1" status_shows "$@"; }	# shot text...
window_shows() { matches "$1: the window '$2'" "$(window_text "$1" "$2")" "${@:3}"; }
await_text() { shows "$1" window_shows "$@"; }	# shot title text...
# Away from every window, so no tooltip covers what a shot reads next.
park_mouse() { xdotool mousemove 1270 4; }
# Clicks the first word read exactly so in the window, once a shot shows it.
word_place() { # shot title word
  ocr_words "$1" "$2" || return 1
  word=($(awk -v w="$3" '$3 == w { print $1, $2; exit }' "$out/$1-words.txt"))
  [ ${#word[@]} -eq 2 ] || fail "$1: no word '$3' in the window '$2'"
}
click_word() { # shot title word
  shows "$1" word_place "$@" || return 1
  origin_at "$2" && click "${word[0]}" "${word[1]}"
  park_mouse
}
click_at() { # title x y (frame coordinates)
  origin_at "$1" || return 1
  click "$2" "$3"
  park_mouse
}

peer_log() { tr -d '\r' <"$out/peer-$1.log"; }
logged() { # scenario pattern
  peer_log "$1" | grep -Eq -- "$2" || fail "$1: the peer logged no line matching '$2'"
}
start_peer() { # scenario [name [arguments...]]
  local scenario=$1 name=${2:-$1}
  shift $(($# < 2 ? $# : 2))
  peer_start "$peer_exe" "$out/peer-$name.log" "$e2e_program_limit" --world "${peer_world:-$world}" \
    --scenario "$scenario" --once \
    --password "$password" "$@" && return 0
  fail "$name: the peer did not start"
  return 1
}
# The peer ends by itself once the client has gone (--once).
peer_stopping() { peer_log "$1" | grep -q '^stopping'; }
end_peer() { # name
  await peer_stopping "$1"
  peer_stop
  logged "$1" '^stopping: done$'
}

# Ctrl+K, then each box cleared and typed (the Connect window: client area 3, 22 into its frame).
connect_to() { # port
  open_connect || return 1
  local -a box=(93 "127.0.0.1:$1" 123 "$login" 153 "$password")
  for i in 0 2 4; do
    click_at Connect 213 $((22 + box[i]))
    key ctrl+a BackSpace
    type_text "${box[i + 1]}"
  done
  key Return
}

# The main window's Disconnect button: fourth from the right, in the button row below the banner.
click_disconnect() {
  local g
  g=($(window_frame 'Corvane Connect'))
  click_at 'Corvane Connect' $((g[2] - 4 - 101)) $((g[3] - 37))
}

# The main window's icon buttons lie in fixed slots 28 pixels apart (its client area 4 into the frame), in a row
# whose top is 49 above the frame's bottom (below the banner, above the status line): a hidden one leaves its slot
# white.
button_shown() { # shot slot (0 to 9 from the left, -1 to -4 from the right)
  local g x
  g=($(window_frame 'Corvane Connect'))
  if [ "$2" -ge 0 ]; then x=$((6 + 28 * $2)); else x=$((g[2] - 8 - 5 + 28 * ($2 + 1) - 24)); fi
  local n
  n=$(convert "$out/$1.png" -crop "24x24+$((g[0] + 4 + x))+$((g[1] + g[3] - 49))" +repage -format %c histogram:info:- |
    awk '!/#FFFFFF/ { n += $1 + 0 } END { print n + 0 }')
  [ "$n" -ge 40 ]
}
buttons_are() { # shot slot=0|1...
  local s=$1 item
  shift
  for item in "$@"; do
    if button_shown "$s" "${item%=*}"; then [ "${item#*=}" = 1 ] || fail "$s: the toolbar button in slot ${item%=*} is shown"
    else [ "${item#*=}" = 0 ] || fail "$s: the toolbar button in slot ${item%=*} is hidden"; fi
  done
}
expect_buttons() { shows "$1" buttons_are "$@"; }	# shot slot=0|1...
# Answers the box with Return once it has the keys.
answer_box() { await_focus "$1" && key Return; }
boxes() { window_count 'Connection Lost|Disconnected|Network Error'; }

# ---- The first start: the main window, the permanent windows, the wizard (no preferences yet) ----
start_client first
await_window 'Corvane Connect' || { cat "$out/client-first.txt"; exit 1; }
for t in Tasks Chat 'Online Users'; do await_window "$t"; done
await_window 'Welcome to Corvane!' && shot wizard && await_focus 'Welcome to Corvane!' && key Escape
await_no_window 'Welcome to Corvane!'
shot main-first
# Each permanent window starts whole on the 1280 x 1024 screen.
for t in 'Corvane Connect' Tasks Chat 'Online Users'; do
  g=($(window_frame "$t"))
  [ "${g[0]}" -ge 0 ] && [ "${g[1]}" -ge 0 ] && [ $((g[0] + g[2])) -le 1280 ] && [ $((g[1] + g[3])) -le 1024 ] ||
    fail "first start: the window '$t' (${g[*]}) is not whole on the screen"
done
await_status main-first 'Not Connected'
expect_buttons main-first 0=1 6=1 7=0 8=0 9=0 -1=1 -4=0	# Broadcast, New User, Open User, Disconnect hidden

# ---- Login, agreement, Agree, the user list; then the Disconnect button ----
if start_peer world agree; then
  connect_to "$peer_port"
  await_no_window Connect
  await_window Agreement
  await_text agreement Agreement rules 'session test'	# a monospaced text: OCR misses some letters
  click_word agreement Agreement Agree
  await_no_window Agreement
  await_status connected 'Connected to: Session Test Server'
  await_text connected 'Online Users' Marigold Tamarind Juniper
  await_status connected 'Connected to: Session Test Server' '3Users Online'
  # The 354's privileges: New User and Open User, not Broadcast; Disconnect while connected.
  expect_buttons connected 7=0 8=1 9=1 -4=1
  click_disconnect
  await_status disconnected 'Not Connected'
  expect_buttons disconnected 8=0 9=0 -4=0
  [ "$(boxes)" -eq 0 ] || fail "agree: a box after Disconnect"
  end_peer agree
  # What the peer read: the login (105 and 106 inverted, 160), the agreed user info, the user list request.
  logged agree "^read 107 id [0-9]+: 105 \\(${#login} bytes\\) \"$login\"; 106 \\(${#password} bytes, matches once inverted\\); 160 \\(2 bytes\\) = 151$"
  logged agree '^read 121 id [0-9]+: 102 .*; 104 \(2 bytes\) = [0-9]+; 113 \(2 bytes\) = 0$'
  logged agree '^read 300 id [0-9]+: no fields$'
  logged agree '^closed by the client$'
  peer_log agree | grep -q '^problem' && fail "agree: the peer found a problem: $(peer_log agree | grep '^problem')"
fi

# ---- A server that sends no 354: Broadcast, New User and Open User stay shown after the login ----
world_no_access=$out/world-no-access.txt
grep -v '^access ' "$world" >"$world_no_access"
if peer_world=$world_no_access start_peer world no-access; then
  connect_to "$peer_port"
  await_no_window Connect
  await_window Agreement && click_word agreement-no-access Agreement Agree
  await_no_window Agreement
  await_status connected-no-access 'Connected to: Session Test Server'
  await_text connected-no-access 'Online Users' Marigold Tamarind Juniper
  expect_buttons connected-no-access 7=1 8=1 9=1 -4=1
  click_disconnect
  await_status disconnected-no-access 'Not Connected'
  end_peer no-access
  peer_log no-access | grep -q '^sent 354 ' && fail "no-access: the peer sent a 354"
fi

# ---- Disagree ends the session: no user list request, no box ----
if start_peer world disagree; then
  connect_to "$peer_port"
  await_window Agreement && click_word disagreement Agreement Disagree
  await_no_window Agreement
  await_status disagreed 'Not Connected'
  [ "$(boxes)" -eq 0 ] || fail "disagree: a box after Disagree"
  end_peer disagree
  peer_log disagree | grep -q '^read 121 ' && fail "disagree: the client agreed"
  peer_log disagree | grep -q '^read 300 ' && fail "disagree: the client asked for the user list"
fi

# ---- The server's 354 and then its disconnect message: exactly one box, with the server's text ----
go=$out/send-goodbye
if start_peer disconnect disconnect --after "$go"; then
  connect_to "$peer_port"
  await_no_window Connect
  await_window Agreement && click_word agreement-2 Agreement Agree
  await_text before-goodbye 'Online Users' Marigold Juniper
  [ "$(window_count Disconnected)" -eq 0 ] || fail "disconnect: the box came before the server's message"
  touch "$go"
  await_window Disconnected
  sleep 2	# a second box would come now
  shot goodbye
  n=$(window_count Disconnected)
  [ "$n" -eq 1 ] || fail "disconnect: $n 'Disconnected' boxes, expected one"
  [ "$(window_count 'Connection Lost')" -eq 0 ] || fail "disconnect: a 'Connection Lost' box besides the server's"
  await_text goodbye Disconnected 'Maintenance %#s at 100%d, goodbye.'	# shown as sent, no format
  answer_box Disconnected
  await_no_window Disconnected
  sleep 2	# no second box follows the first
  [ "$(boxes)" -eq 0 ] || fail "disconnect: a box after the goodbye"
  await_status after-goodbye 'Not Connected'
  end_peer disconnect
  logged disconnect '^sent 354 user access$'
  logged disconnect '^sent 111 disconnect message$'
fi

# ---- A login refused by the server: one box with its text, no session ----
if start_peer login-error; then
  connect_to "$peer_port"
  await_no_window Connect
  await_window 'Server Message'
  sleep 1	# a second box would come now
  shot login-error
  n=$(window_count 'Server Message')
  [ "$n" -eq 1 ] || fail "login-error: $n 'Server Message' boxes, expected one"
  [ "$(window_count 'Agreement|Connection Lost|Disconnected')" -eq 0 ] || fail "login-error: another window came"
  await_text login-error 'Server Message' 'The test server refuses this login.'
  answer_box 'Server Message'
  await_no_window 'Server Message'
  await_status after-login-error 'Not Connected'
  end_peer login-error
  peer_log login-error | grep -q '^read 121 ' && fail "login-error: the client went on to agree"
fi

# ---- An older server (149): no agreement, the user info sent unasked, the list shown ----
if start_peer old; then
  connect_to "$peer_port"
  await_no_window Connect
  await_text old 'Online Users' Marigold Tamarind Juniper
  [ "$(window_count Agreement)" -eq 0 ] || fail "old: an agreement window for a server below 150"
  await_status old 'Connected to: 127.0.0.1' '3Users Online'	# below 150 the name stays the address
  click_disconnect
  await_status old-disconnected 'Not Connected'
  end_peer old
  logged old '^read 304 id [0-9]+: 102 .*; 104 \(2 bytes\) = [0-9]+'
  logged old '^read 300 '
  peer_log old | grep -q '^read 121 ' && fail "old: the client agreed to a server below 150"
fi

# ---- A refused handshake: the refusal box (of the Connect window's title), and no login sent ----
if start_peer refuse; then
  connect_to "$peer_port"
  await_text refused Connect 'refused the connection'
  answer_box Connect
  await_no_window Connect
  end_peer refuse
  peer_log refuse | grep -q '^read 107 ' && fail "refuse: the client sent its login after the refusal"
fi

# ---- Options: the public chat's colours picked in the colour dialog and its size typed, then saved ----
chat_back=80FFFF chat_text=800000 chat_size=24
# A pixel of the colour in the colour dialog: its screen "x y" (the dialog's own layout is the system's).
color_cell() { # shot RRGGBB
  local f
  f=($(window_frame Color)) || return 1
  convert "$out/$1.png" -crop "${f[2]}x${f[3]}+${f[0]}+${f[1]}" +repage txt:- |
    awk -v c="#$2" -v x0="${f[0]}" -v y0="${f[1]}" '$3 == c { split($1, p, /[,:]/); print x0 + p[1] + 3, y0 + p[2] + 3; exit }'
}
# The Display page's first row (Public Chat): its content 3 inside the tab frame at (10, 10), below the 20 of tabs.
public_row() { # x of the row's control
  click_at Options $((3 + 10 + 3 + $1)) $((22 + 10 + 20 + 3 + 31 + 12))
}
# Under Wine the X focus can stay below the system's colour dialog; a click in it makes it Windows' active window,
# which the keys then reach.
pick_color() { # swatch-x RRGGBB
  public_row "$1"
  await_window Color || return 1
  shot "color-$2"
  local at
  at=($(color_cell "color-$2" "$2"))
  [ ${#at[@]} -eq 2 ] || { fail "the colour dialog offers no $2"; key Escape; return 1; }
  xdotool mousemove "${at[0]}" "${at[1]}" click 1
  key Return	# OK
  await_no_window Color
}
activate 'Corvane Connect'
key ctrl+F1
if await_window Options && await_focus Options; then
  click_at Options $((3 + 140)) $((22 + 20))	# the Display tab
  if pick_color $((308 + 20)) "$chat_back" && pick_color $((241 + 20)) "$chat_text"; then
    public_row $((179 + 17))
    key ctrl+a
    type_text "$chat_size"
    shot options-colors
    key Return	# Save
  else
    key Escape	# Cancel
  fi
  await_no_window Options
fi
# The transcript's background and the typed text's colour and height, read from a shot of the chat window.
chat_colored() { # shot
  origin_at Chat 6 25 || return 1
  local back lines
  back=$(count_color "$1" 5 5 320 130 "$chat_back")
  [ "$back" -gt 30000 ] || fail "$1: the transcript's background is not $chat_back ($back pixels)"
  lines=$(convert "$out/$1.png" -crop "350x43+$((ox + 5))+$((oy + 145))" +repage txt:- |
    awk -v c="#$chat_text" '$3 == c { split($1, p, /[,:]/); rows[p[2]] = 1 } END { print length(rows) }')
  [ "$lines" -ge 18 ] || fail "$1: the typed text is not drawn at size $chat_size in $chat_text ($lines rows)"
}
activate Chat
type_text 'Hy there'
shows chat-colors chat_colored chat-colors

# ---- Windows moved by their title bars, then their places noted ----
drag_by() { # title dx dy: the title bar dragged from 40 pixels into the frame
  local g
  g=($(window_frame "$1")) || { fail "no window '$1' to drag"; return 1; }
  xdotool mousemove $((g[0] + 40)) $((g[1] + 8)) sleep 0.3 mousedown 1 sleep 0.3
  for i in 1 2 3 4 5 6; do xdotool mousemove $((g[0] + 40 + $2 * i / 6)) $((g[1] + 8 + $3 * i / 6)) sleep 0.15; done
  xdotool mouseup 1
}
declare -A place
moved() { [ "$(window_frame "$1")" != "${place[$1]}" ]; }
at_place() { [ "$(window_frame "$1")" = "${place[$1]}" ]; }
for t in 'Corvane Connect' Tasks Chat 'Online Users'; do place[$t]=$(window_frame "$t"); done
drag_by 'Online Users' -250 -150
drag_by Chat 600 400
drag_by Tasks -200 -100
for t in Tasks Chat 'Online Users'; do
  await moved "$t" || fail "the window '$t' did not move by its title bar"
done
# A click on the main window's title bar comes after every move of the drags: once it is active, the windows are
# where the drags left them.
activate 'Corvane Connect'
for t in 'Corvane Connect' Tasks Chat 'Online Users'; do place[$t]=$(window_frame "$t"); done
shot moved

# ---- Quit: the preferences file's bytes ----
key ctrl+q
client_ended && { [ "$exit_code" -eq 0 ] || fail "the first run ended with exit code $exit_code"; }
if [ -f "$prefs" ]; then
  cp "$prefs" "$out/prefs-first.bin"
  python3 "$here/app_session/check_prefs.py" "$prefs" --name unnamed --visible toolbar,tasks,chat,connectedUsers \
    --secret "$password" >"$out/prefs-first.txt" || fail "the preferences file: $(grep FAIL "$out/prefs-first.txt")"
  cat "$out/prefs-first.txt"
  # The checker itself: each damage to a copy of the file must be caught.
  damage() { # name python-statement over bytearray d
    python3 -c "import sys; d = bytearray(open(sys.argv[1], 'rb').read()); $2; open(sys.argv[2], 'wb').write(d)" \
      "$out/prefs-first.bin" "$out/prefs-$1.bin"
    python3 "$here/app_session/check_prefs.py" "$out/prefs-$1.bin" --secret "$password" >"$out/prefs-$1.txt" &&
      fail "the preferences checker passed a file with $1"
  }
  damage news-rect 'd[36] = 5'
  damage version 'd[0] = 6'
  damage name-tail 'd[344 + 1 + d[344]] = 65'
  damage short-block 'del d[-1]'
  # The first tracker's empty password filled in, its size figure kept right: only the password is wrong.
  damage stored-password "q = 784 + 31 + d[784 + 30]; d[q:q + 1] = bytes([8]) + b'$password'; \\
    d[784 + 22:784 + 26] = (int.from_bytes(d[784 + 22:784 + 26], 'big') + 8).to_bytes(4, 'big')"
else
  fail "no preferences file after quit"
fi

# ---- Restart: no wizard, the windows where they were ----
start_client second
await_window 'Corvane Connect'
for t in Tasks Chat 'Online Users'; do await_window "$t"; done
for t in 'Corvane Connect' Tasks Chat 'Online Users'; do
  await at_place "$t" || fail "the window '$t' is at $(window_frame "$t"), it was at ${place[$t]} before quit"
done
shot second
# The public chat's colours and size as saved.
activate Chat
type_text 'Hy there'
shows chat-colors-restarted chat_colored chat-colors-restarted
# Ctrl+Q while the agreement is up: the client quits cleanly, and never agrees on its way out. The wizard would
# have come before the Connect window could.
if start_peer world quit-in-agreement; then
  connect_to "$peer_port"
  [ "$(window_count 'Welcome to Corvane!')" -eq 0 ] || fail "the wizard came again on the second start"
  await_no_window Connect
  await_window Agreement && shot quit-in-agreement
else
  open_connect
  [ "$(window_count 'Welcome to Corvane!')" -eq 0 ] || fail "the wizard came again on the second start"
fi
key ctrl+q
client_ended && { [ "$exit_code" -eq 0 ] || fail "the second run ended with exit code $exit_code"; }
if [ -n "$peer_pid" ]; then
  end_peer quit-in-agreement
  logged quit-in-agreement '^closed by the client$'
  peer_log quit-in-agreement | grep -q '^read 121 ' && fail "quit-in-agreement: the client agreed on its way out"
fi
# Written again at the second quit: the same places, still a sound file.
if python3 "$here/app_session/check_prefs.py" "$prefs" --name unnamed --visible toolbar,tasks,chat,connectedUsers \
  --secret "$password" >"$out/prefs-second.txt"; then
  diff <(grep '^rect' "$out/prefs-first.txt") <(grep '^rect' "$out/prefs-second.txt") >/dev/null ||
    fail "the places stored at the second quit differ from the first's"
else
  fail "the preferences file after the second run: $(grep FAIL "$out/prefs-second.txt")"
fi

# No file the client keeps holds the password, in clear or inverted as it went on the wire.
python3 - "$program" "$password" <<'PY' || fail "a file of the client's holds the password"
import os, sys
clear = sys.argv[2].encode()
inverted = bytes(b ^ 0xFF for b in clear)
found = [os.path.join(d, f) for d, _, files in os.walk(sys.argv[1]) for f in files
         if clear in open(os.path.join(d, f), "rb").read() or inverted in open(os.path.join(d, f), "rb").read()]
print("\n".join("password in " + f for f in found))
sys.exit(1 if found else 0)
PY

# ---- No sound output: box 138 at the start, and at quit the sound switch stored clear, the other sound choices
# as they were; a file window kind past the explorer's opens the explorer and is stored as it ----
# Wine loads no audio driver for a program of this name, so this copy of the client finds no wave device.
silent=$out/silent
silent_key='HKCU\Software\Wine\AppDefaults\corvane-silent.exe'
at_exit() {
  peer_stop
  run_program reg delete "$silent_key" /f >/dev/null 2>&1
}
mkdir -p "$silent/Data"
cp "$client_exe" "$silent/corvane-silent.exe"
cp "$(dirname "$client_exe")/Data/corvane.dat" "$silent/Data/"
for driver in winealsa.drv winepulse.drv wineoss.drv; do
  run_program reg add "$silent_key\\DllOverrides" /v "$driver" /d "" /f >/dev/null || fail "no override of $driver"
done
# Sounds on, with the chat and invitation sounds; file windows of kind 7.
python3 - "$silent/Data/Corvane Prefs" <<'PY'
import struct, sys
d = bytearray(784)
struct.pack_into("<HH", d, 0, 7, 0b11)
struct.pack_into("<H", d, 180, 0x0203)
name = b"Quiet"
d[344] = len(name)
d[345:345 + len(name)] = name
d[754], d[755] = 7, 2
open(sys.argv[1], "wb").write(d)
PY
start_program client-silent "$silent/corvane-silent.exe"
await_window 'Corvane Connect'
await_window Sound && await_text no-sound Sound 'play no sounds'
answer_box Sound
await_no_window Sound
if start_peer no-agreement silent; then
  connect_to "$peer_port"
  await_no_window Connect
  await_status silent-connected 'Connected to: Session Test Server'
  activate 'Corvane Connect'
  key F4
  if await_window Files; then
    # The explorer is 520 wide inside its frame, the list and tree windows 300.
    g=($(window_frame Files))
    [ "${g[2]}" -gt 500 ] || fail "silent: file window kind 7 opened a window ${g[2]} wide, not the explorer"
  fi
  activate 'Corvane Connect'
fi
key ctrl+q
client_ended && { [ "$exit_code" -eq 0 ] || fail "the silent run ended with exit code $exit_code"; }
[ -n "$peer_pid" ] && end_peer silent
stored=$(python3 - "$silent/Data/Corvane Prefs" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
sounds, = struct.unpack_from("<H", d, 180)
problems = []
if sounds != 0x0202:
    problems.append("sound bits %04x, expected 0202 (playSounds clear, chat and chatInvite kept)" % sounds)
if d[754] != 2:
    problems.append("file window kind %d, expected 2" % d[754])
print("; ".join(problems))
sys.exit(1 if problems else 0)
PY
) || fail "the silent run's preferences: $stored"
python3 "$here/app_session/check_prefs.py" "$silent/Data/Corvane Prefs" --name Quiet >"$out/prefs-silent.txt" ||
  fail "the silent run's preferences file: $(grep FAIL "$out/prefs-silent.txt")"

finish
