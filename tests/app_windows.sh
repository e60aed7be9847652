#!/usr/bin/env bash
# The shell's windows end to end, through real input, against the test peer's console server: a first start with
# the about splash and the first-run wizard, whose Finish logs in to the community server with the new name and
# icon; the user list's rows of 19; Ctrl+F1 and the options window, Home and End in its name field, its Save
# sending 304 and its Cancel nothing; a connection that stalls, its row of 39 with its bar in the tasks window, and
# Kill; Kill for the agreement's page (the agreement then comes), neither Kill nor Begin for the server banner's
# download; an agreement with an image above its text; a server banner in the main window, its fourteen buttons
# every 28 from 6 and the status line in its bottom 15 pixels. What the peer read is checked in its log, what the
# screen shows in screenshots.
#   app_windows.sh CLIENT PEER
set -u
client_exe=$1
peer_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
stall_pid=
at_exit() {
  peer_stop
  [ -n "$stall_pid" ] && kill "$stall_pid" 2>/dev/null
}

# The agreement's page below is never answered: its fetch must not end by itself while the script looks at it.
export CORVANE_BANNER_TIMEOUT=$((e2e_program_limit * 1000))
program=$out/client
mkdir -p "$program/Data"
cp "$client_exe" "$program/corvane.exe"
cp "$(dirname "$client_exe")/Data/corvane.dat" "$program/Data/"

# The agreement's and the banner's image: a BMP of one colour, whose pixels come out exact.
readonly kBanner=20C040 kAbout=10204A
convert-im6.q16 -size 300x60 "xc:#$kBanner" BMP3:"$out/banner.bmp"
world=$out/world.txt
cat >"$world" <<WORLD
name Windows Test Server
version 151
agreement The rules of the windows test.
agreementimage 5 $out/banner.bmp
user 1 128 0 Marigold
user 2 0 1 Tamarind
user 3 142 2 Juniper
access FFFFFFFFFFFFFF00
WORLD

# The client area's top-left, as the origin: the frames of the main, document and modal windows differ.
client_origin() { # title kind (float|document|modal)
  case $2 in
    float) origin_at "$1" 3 19 ;;
    document) origin_at "$1" 6 25 ;;
    modal) origin_at "$1" 3 22 ;;
  esac
}
click_client() { # title kind x y
  client_origin "$1" "$2" || return 1
  click "$3" "$4"
  park_mouse
}
park_mouse() { xdotool mousemove 1270 4; }
# Pixels of any colour but white in an origin-relative rectangle.
count_not_white() { # shot x y width height
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -format %c histogram:info:- |
    awk '!/#FFFFFF/ { n += $1 + 0 } END { print n + 0 }'
}
# A signature of an origin-relative rectangle's pixels, to tell whether two shots show it alike.
area_sum() { # shot x y width height
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -format %# info:-
}

peer_log() { tr -d '\r' <"$out/peer-$1.log"; }
peer_logged() { peer_log "$1" | grep -Eq -- "$2"; }
logged() { peer_logged "$@" || fail "$1: the peer logged no line matching '$2'"; }
await_logged() { # name pattern
  await peer_logged "$1" "$2" && return 0
  fail "$1: the peer logged no line matching '$2'"
}
start_peer() { # scenario name
  peer_start "$peer_exe" "$out/peer-$2.log" "$e2e_program_limit" --world "$world" --scenario "$1" --once && return 0
  fail "$2: the peer did not start"
}
connect_to() { # port
  open_connect || return 1
  type_text "127.0.0.1:$1"
  key Return
  await_no_window Connect
}

# ---- A first start: the splash, then the wizard; Finish logs in to the community server with the new name ----
start_peer old wizard || die "no peer"
# The wizard's server is a setting; the test switch points it at the peer.
# The about box's picture (its dark blue) is up while the splash runs; the wizard comes only after it. A shot may
# take longer than the splash lasts, so the client is held still while the splash is looked at; a splash caught
# before its picture is drawn is looked at again, and one that ended unseen is waited for at another first start
# (a loaded machine can spend the splash's 3 s before it is drawn).
splash_drawn() { [ "$(count_color splash 0 0 1280 1024 "$kAbout")" -gt 20000 ]; }
look_at_splash() {
  splash_shown && snap splash && splash_drawn || return 1
  has_window 'Welcome to Corvane!' && fail "the wizard came before the splash ended"
  return 0
}
# A splash not drawn yet is let run a moment before the next look: held still, it would never be drawn.
splash_or_wizard() {
  if splash_shown; then
    held_still look_at_splash && { splash_seen=1; return 0; }
    sleep 1
  fi
  has_window 'Welcome to Corvane!'
}
splash_seen=0 starts=5
for start in $(seq "$starts"); do
  start_program client "$program/corvane.exe" -CommunityServer "127.0.0.1:$peer_port"
  await_window 'Corvane Connect' || die "no main window"
  await splash_or_wizard
  [ "$splash_seen" -eq 1 ] && break
  echo "note: start $start: the splash came and went unseen"
  [ "$start" -lt "$starts" ] && stop_program	# the last start's client goes on to the wizard
done
[ "$splash_seen" -eq 1 ] || fail "no about splash at $starts first starts"
await_window 'Welcome to Corvane!' && await_focus 'Welcome to Corvane!'
# Return flashes Next, whose timer then turns the page, after any input already queued: what goes to the next page
# waits until its top shows instead of the last shot's: each page's own text, above any field's blinking caret.
wizard_top() { # shot
  client_origin 'Welcome to Corvane!' modal && area_sum "$1" 0 0 250 58
}
page_turned() { snap wizard-page && [ "$(wizard_top wizard-page)" != "$(wizard_top "$1")" ]; }
next_page() { # shot of the page shown
  key Return
  await page_turned "$1" || fail "the wizard did not turn from its page in $1"
}
shot wizard-welcome
next_page wizard-welcome
key ctrl+a
type_text Wren
shot wizard-name
next_page wizard-name
# The fourth swatch of the picker (its icon 130), at 50 + 35 x 3, 60 in the pane.
click_client 'Welcome to Corvane!' modal $((50 + 35 * 3 + 16)) $((60 + 16))
shot wizard-icon
next_page wizard-icon
shot wizard-ready
key Return	# Finish
await_no_window 'Welcome to Corvane!'
# A server below 150 hears the name and icon in 304 at once.
await_logged wizard '^read 304 id [0-9]+: 102 \(4 bytes\) "Wren"; 104 \(2 bytes\) = 130'
await_logged wizard '^read 300 '

# ---- The user list: rows of 19; a click selects one row, filled in the highlight colour ----
# The list starts below the 30-pixel button bar, inside the scroller's one-pixel frame.
client_origin 'Online Users' document
users_listed() { [ "$(count_not_white users 24 31 150 57)" -gt 100 ] || fail "the users are not listed"; }
shows users users_listed
click 60 $((31 + 19 + 9))
park_mouse
selected_19() {
  local hl rows=0 first=0 y
  hl=$(pixel users 100 $((31 + 19 + 9)))
  [ "$hl" != FFFFFF ] || { fail "the clicked user row is not highlighted"; return; }
  for y in $(seq 31 111); do
    [ "$(pixel users 150 "$y")" = "$hl" ] || continue
    rows=$((rows + 1))
    [ "$first" -eq 0 ] && first=$y
  done
  # The second row of 19 from the list's top: its mark leaves the row's top line, shared with the row above.
  [ "$rows" -eq 18 ] || fail "the selected user row's mark is $rows pixels high, not 18 of its 19"
  [ "$first" -eq $((31 + 19 + 1)) ] || fail "the selected user row's mark starts at $first, not $((31 + 19 + 1))"
}
shows users selected_19

# ---- Options: Save sends the new name, icon, options and response; Cancel sends nothing ----
key ctrl+F1
if await_window Options && await_focus Options; then
  shot options
  key ctrl+a
  type_text obi
  key Home	# the caret to the name's start, then End to its end
  type_text R
  key End
  type_text n
  # "Automatic response" on the General tab: the tab's content starts 3 inside its frame, below the 20 of tabs.
  click_client Options modal $((10 + 3 + 20 + 6)) $((10 + 20 + 3 + 189))
  click_client Options modal $((10 + 3 + 185)) $((10 + 20 + 3 + 213))
  type_text brb
  shot options-filled
  key Return	# Save, the default
  await_no_window Options
fi
await_logged wizard '^read 304 id [0-9]+: 102 \(5 bytes\) "Robin"; 104 \(2 bytes\) = 130; 113 \(2 bytes\) = 4; 215 \(3 bytes\) "brb"$'
key ctrl+F1
if await_window Options && await_focus Options; then
  key ctrl+a
  type_text Ignored
  key Escape	# Cancel
  await_no_window Options
fi
# The Disconnect button (fourth from the right, in the row below the banner) ends the session: nothing of the
# cancelled window came before it.
f=($(window_frame 'Corvane Connect'))
click_client 'Corvane Connect' float $((f[2] - 8 - 5 - 3 * 28 - 12)) $((f[3] - 67 + 12))
await_logged wizard '^closed by the client$'
[ "$(peer_log wizard | grep -c '^read 304 ')" -eq 2 ] || fail "options: Cancel sent a 304 ($(peer_log wizard | grep '^read 304'))"
peer_log wizard | grep -q 'Ignored' && fail "options: the cancelled name reached the server"
peer_stop

# ---- A connection that stalls: its row of 39 in the tasks window, its bar, and Kill ----
# The server answers the handshake and never the login, until the script stops it: the client gives a handshake
# only 20 s, which the shots below can take on a loaded machine, and a login reply minutes.
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(4)
print(s.getsockname()[1], flush=True)
c, _ = s.accept()
def read(n):
    got = b""
    while len(got) < n:
        got += c.recv(n - len(got)) or sys.exit(1)
read(12)
c.sendall(b"TRTP\0\0\0\0")
read(20)	# the header of the login request
print("login", flush=True)
time.sleep(int(sys.argv[1]))' "$e2e_program_limit" >"$out/stall.port" &
stall_pid=$!
stall_listening() { [ -s "$out/stall.port" ]; }
await stall_listening || fail "the stalling server did not start"
connect_to "$(head -1 "$out/stall.port")"
# The connection's own row goes once the login's comes: the login's is the one looked at.
stall_login() { grep -qx login "$out/stall.port"; }
await stall_login || fail "the client did not log in to the stalling server"
tasks='Tasks \(127\.0\.0\.1\)'
await_window "$tasks"
client_origin "$tasks" document
# The row: its cell's last pixel row black, a row of 39 from the list's top; the bar 18 below the cell's top.
row_of_39() {
  [ "$(pixel tasks-row 120 $((31 + 38)))" = 000000 ] || fail "no black line closing a row of 39"
  [ "$(pixel tasks-row 120 $((31 + 39 + 38)))" != 000000 ] || fail "a second row where one task runs"
  local bar
  bar=$(count_color tasks-row 5 $((31 + 21)) 240 9 "$(pixel tasks-row 8 $((31 + 25)))")
  [ "$bar" -gt 50 ] && [ "$bar" -lt $((240 * 9)) ] || fail "the row's bar is not partly filled ($bar pixels)"
}
shows tasks-row row_of_39
# Selected, the connection can be killed: the Kill button loses its disabled look; Begin keeps it.
kill_off=$(area_sum tasks-row 3 3 24 24)
begin_off=$(area_sum tasks-row 30 3 24 24)
click 120 $((31 + 10))
park_mouse
kill_enabled() {
  [ "$(area_sum tasks-selected 3 3 24 24)" != "$kill_off" ] || fail "selecting did not enable Kill"
  [ "$(area_sum tasks-selected 30 3 24 24)" = "$begin_off" ] || fail "selecting the connection enabled Begin"
}
shows tasks-selected kill_enabled
click 15 15	# Kill
await_window Tasks
row_gone() { [ "$(pixel tasks-killed 120 $((31 + 38)))" != 000000 ] || fail "the killed row is still there"; }
shows tasks-killed row_gone
kill "$stall_pid" 2>/dev/null
stall_pid=

# ---- Kill and Begin for the login's pages and for the server banner's download ----
# The agreement's image comes from a page of a server that never answers. Selected, the page's row can be killed
# and not begun; Kill ends it as a failed fetch would, so the agreement comes, without an image.
python3 -c '
import signal, socket, sys
signal.alarm(int(sys.argv[1]))
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
print(s.getsockname()[1], flush=True)
held = []
while True:
    c, _ = s.accept()
    held.append(c)
    if c.recv(4096).startswith(b"GET "): print("asked", flush=True)' "$e2e_program_limit" >"$out/silent-web.txt" &
stall_pid=$!
web_listening() { [ -s "$out/silent-web.txt" ]; }
await web_listening || fail "the silent web server did not start"
cat >"$out/world-pages.txt" <<WORLD
name Tasks Test Server
version 151
agreement The rules of the tasks test.
agreementimage 1 http://127.0.0.1:$(head -1 "$out/silent-web.txt")/agree.html
WORLD
tasks_any='Tasks( \(.*\))?'
# One row left: its cell's last pixel row black, none below it.
one_row() { # shot
  [ "$(pixel "$1" 120 $((31 + 38)))" = 000000 ] || fail "$1: no task row"
  [ "$(pixel "$1" 120 $((31 + 39 + 38)))" != 000000 ] || fail "$1: more than one task row"
}
# Kill and Begin as the shot shows them: "on" or "off", against the looks of both when nothing is selected.
buttons() { # shot
  local kill begin
  kill=$([ "$(area_sum "$1" 3 3 24 24)" = "$kill_off" ] && echo off || echo on)
  begin=$([ "$(area_sum "$1" 30 3 24 24)" = "$begin_off" ] && echo off || echo on)
  echo "kill $kill, begin $begin"
}
buttons_are() { # shot state
  [ "$(buttons "$1")" = "$2" ] || fail "$1: $(buttons "$1"), expected $2"
}
select_only_row() { # shot
  activate "$tasks_any"
  client_origin "$tasks_any" document
  click 120 $((31 + 10))
  park_mouse
}
if peer_start "$peer_exe" "$out/peer-pages.log" "$e2e_program_limit" --world "$out/world-pages.txt" \
  --scenario world --once; then
  connect_to "$peer_port"
  page_asked() { grep -qx asked "$out/silent-web.txt"; }
  await page_asked || fail "pages: the agreement's page was not asked for"
  client_origin "$tasks_any" document
  shows page-row one_row page-row
  kill_off=$(area_sum page-row 3 3 24 24)
  begin_off=$(area_sum page-row 30 3 24 24)
  select_only_row
  shows page-selected buttons_are page-selected "kill on, begin off"
  click 15 15	# Kill
  park_mouse
  if await_window Agreement; then
    f=($(window_frame Agreement))
    click_client Agreement modal $(((f[2] - 6) / 2)) $((f[3] - 25 - 24))	# Disagree
    await_no_window Agreement
  fi
  await_logged pages '^closed by the client$'
  peer_stop
fi
kill "$stall_pid" 2>/dev/null
stall_pid=

# The server's banner comes over the transfer port, held by the peer before its first byte: selected, its row
# can be neither killed nor begun, and a click on Kill leaves it running. Let go, it arrives.
cat >"$out/world-banner.txt" <<WORLD
name Tasks Test Server
version 151
serverbanner BMP $out/banner.bmp
serverbannerhold $out/go-banner 0
WORLD
if peer_start "$peer_exe" "$out/peer-held.log" "$e2e_program_limit" --world "$out/world-banner.txt" \
  --scenario no-agreement --once; then
  connect_to "$peer_port"
  await_logged held '^transfer server banner: held after 0 of [0-9]+ bytes$'
  client_origin "$tasks_any" document
  shows banner-row one_row banner-row
  select_only_row
  shows banner-selected buttons_are banner-selected "kill off, begin off"
  click 15 15	# Kill, which does nothing
  park_mouse
  row_kept() { snap banner-kept && [ "$(pixel banner-kept 120 $((31 + 38)))" = 000000 ]; }
  for _ in $(seq 15); do
    row_kept || { fail "held: Kill took the server banner's download away"; break; }
    sleep 0.2
  done
  peer_logged held 'server banner: the client' && fail "held: Kill ended the server banner's download"
  : >"$out/go-banner"
  await_logged held '^transfer server banner: [0-9]+ bytes$'
  banner_up() { [ "$(count_color held-banner 0 0 400 70 "$kBanner")" -eq $((300 * 60)) ] || fail "the banner is not shown"; }
  client_origin 'Corvane Connect' float
  shows held-banner banner_up
  f=($(window_frame 'Corvane Connect'))
  click_client 'Corvane Connect' float $((f[2] - 8 - 5 - 3 * 28 - 12)) $((f[3] - 67 + 12))	# Disconnect
  await_logged held '^closed by the client$'
  peer_stop
fi

# ---- An agreement with an image and a text: the image at the top, the text below it ----
if start_peer world agreement; then
  connect_to "$peer_port"
  if await_window Agreement; then
    client_origin Agreement modal
    # Narrower than the window's least 400, the image is centred: its scroller of 304 at 48, at 62 from the top.
    agreement_image() {
      [ "$(pixel agreement $((48 + 2 + 5)) $((62 + 2 + 5)))" = "$kBanner" ] || fail "the image is not at the top"
      [ "$(count_color agreement 0 0 400 400 "$kBanner")" -eq $((300 * 60)) ] || fail "the image is not whole"
    }
    shows agreement agreement_image
    # The text 10 below the image, in a scroller at (11, 136) whose frame of 2 and focus room of 1 leave its
    # content from (14, 139): the text's ink lies inside, clear of the content's first column and row, so that
    # no line lost its first pixels to the frame.
    agreement_text() {
      local ink=($(ink_box agreement-text 14 139 300 30))
      [ "${ink[0]}" != none ] || { fail "the agreement text is not shown below the image"; return; }
      [ "${ink[0]}" -gt 14 ] || fail "the agreement text is cut at its left (its ink from ${ink[0]})"
      [ "${ink[1]}" -gt 139 ] || fail "the agreement text is cut at its top (its ink from ${ink[1]})"
    }
    shows agreement-text agreement_text
    # Disagree, centred at the bottom.
    f=($(window_frame Agreement))
    click_client Agreement modal $(((f[2] - 6) / 2)) $((f[3] - 25 - 24))
    await_no_window Agreement
  fi
  await_logged agreement '^closed by the client$'
  peer_log agreement | grep -q '^read 121 ' && fail "agreement: Disagree agreed"
  peer_stop
fi

# ---- A server banner in the main window: the banner area, the buttons every 28 from 6, the status line ----
if start_peer no-agreement banner; then
  connect_to "$peer_port"
  await_logged banner '^read 300 '
  park_mouse
  client_origin 'Corvane Connect' float
  # 300 wide, centred in 400: the scroller of 304 at 48, the image in its frame; the buttons 5 below it, the
  # status line under them. All are laid out and drawn anew for the banner: shots until one shows them all.
  banner_shown() {
    f=($(window_frame 'Corvane Connect'))
    [ $((f[2] - 8)) -eq 400 ] || fail "the main window is $((f[2] - 8)) wide for a banner of 300"
    [ "$(count_color banner 0 0 400 70 "$kBanner")" -eq $((300 * 60)) ] || fail "the banner is not shown whole"
    [ "$(pixel banner $((48 + 2)) 2)" = "$kBanner" ] || fail "the banner is not centred"
    [ "$(pixel banner $((48 + 1)) 2)" != "$kBanner" ] || fail "the banner is not centred"
    local row=$((64 + 5)) i
    for i in 0 1 2 3 4 5 6 7 8 9; do
      [ "$(count_not_white banner $((6 + 28 * i)) "$row" 24 24)" -ge 40 ] || fail "no button in slot $i from the left"
    done
    for i in 0 1 2 3; do
      [ "$(count_not_white banner $((400 - 5 - 24 - 28 * i)) "$row" 24 24)" -ge 40 ] ||
        fail "no button in slot $i from the right"
    done
    # Between the left slots the white gap of 4.
    [ "$(count_not_white banner 30 $((row + 2)) 4 20)" -eq 0 ] || fail "the buttons are not 28 apart"
    # The status line: a sunken box over the bottom 15 pixels, its top edge the shadow's grey.
    local status_top=$((64 + 48 - 15))
    [ "$(pixel banner 200 "$status_top")" != FFFFFF ] || fail "no status line frame at the bottom 15"
    [ "$(pixel banner 200 $((status_top - 1)))" = FFFFFF ] || fail "the status line is higher than 15"
  }
  shows banner banner_shown
  logged banner '^read 107 '
fi
key ctrl+q
wait_exit "$pid" || fail "the client did not quit"
[ "${exit_code:-1}" -eq 0 ] || fail "the client ended with exit code ${exit_code:-none}"
finish
