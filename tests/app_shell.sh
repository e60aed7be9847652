#!/usr/bin/env bash
# The client end to end through real input: it starts to its main window with the tasks, chat and user list
# windows and the about splash; Ctrl+K opens Connect, which logs in to the test peer and lists its users;
# Alt+F4 hides the front window; Ctrl+Q quits and the window places survive the restart; Ctrl+Q under the
# Connect window quits cleanly too; a URL opens Connect prefilled; a server's agreement is agreed to; a server's
# goodbye shows one box.
#   app_shell.sh CLIENT PEER WORLD
set -u
exe=$1
peer=$2
world=$3
here=$(cd "$(dirname "$0")" && pwd)
folder=app-shell
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
at_exit() { peer_stop; }

prefs="$(dirname "$exe")/Data/Corvane Prefs"
rm -f "$prefs"

start_client() { start_program "client-$1" "$exe" ${2:+"$2"}; }	# name [argument]
# Waits for the client to end by itself; false when it did not, or not with status 0.
quit_client() {
  wait_exit "$pid" || { fail "the client did not quit"; stop_program; return 1; }
  [ "$exit_code" -eq 0 ]
}
peer_read() { tr -d '\r' <"$out/peer.log" | grep -Eq -- "$1"; }
logged() { await peer_read "$1" || fail "the peer logged no line matching '$1'"; }
# The top-left corner of a window's frame on the screen.
place() { window_frame "$1" | cut -d' ' -f1-2; }
at_place() { [ "$(place "$1")" = "$2" ]; }
# Drags a window by its title bar so its frame's corner lands at x y.
drag_to() {
  local p
  p=($(place "$1"))
  xdotool mousemove $((p[0] + 60)) $((p[1] + 10)) mousedown 1 mousemove $(($2 + 30)) $(($3 + 10)) sleep 0.2 \
    mousemove $(($2 + 60)) $(($3 + 10)) sleep 0.2 mouseup 1
}
# The address typed into the Connect window, which then connects.
connect_here() { open_connect && { type_text "127.0.0.1:$peer_port"; key Return; }; }
# Agree sits centred, about 75 pixels above the bottom edge for a short text; Disagree 24 above it.
click_agree() {
  local f
  f=($(window_frame Agreement)) || { fail "no agreement window"; return 1; }
  xdotool mousemove $((f[0] + f[2] / 2)) $((f[1] + f[3] - 75)) click 1
}

peer_start "$peer" "$out/peer.log" 600 --world "$world" --scenario no-agreement ||
  { cat "$out/peer.log.stderr"; die "the peer did not start"; }

# A first start: the main window, the three windows, the splash, then the first-run wizard.
start_client first
await_window 'Corvane Connect' || exit 1
for title in Tasks Chat 'Online Users'; do await_window "$title"; done
shot start
await_window 'Welcome to Corvane!' && activate 'Welcome to Corvane!' && key Escape
await_no_window 'Welcome to Corvane!'

# Ctrl+K opens the Connect window; Connect logs in to the peer, which needs no agreement.
activate 'Corvane Connect'
connect_here
await_no_window Connect
await_window 'Chat \(.*'	# retitled with the server's name
logged '^read 107 '
logged '^read 121 '
logged '^read 300 '
shot connected

# Alt+F4 hides the front window; F4 alone would open the files, not close anything.
activate 'Chat \(.*'
shot chat-focused
key alt+F4
await_no_window 'Chat \(.*'
shot after-alt-f4
has_window 'Corvane Connect' || fail "Alt+F4 closed the main window too"
# Ctrl+Alt+F closes the file windows: with none open, nothing else goes.
activate 'Tasks \(.*'
key ctrl+alt+f
sleep 1
has_window 'Tasks \(.*' || fail "Ctrl+Alt+F hid the tasks window"

# A place to find again after the restart.
drag_to 'Tasks \(.*' 500 420
await at_place 'Tasks \(.*' "500 420" || fail "the tasks window was dragged to [$(place 'Tasks \(.*')]"
before=$(place 'Tasks \(.*')
activate 'Corvane Connect'
key ctrl+q
quit_client || fail "the client's exit status after Ctrl+Q: ${exit_code:-none}"
logged 'closed by the client'
[ -f "$prefs" ] || fail "no preferences file after quitting"

# The restart: the tasks window where it was, the hidden chat window still hidden (the user list comes after it).
start_client second
await_window 'Corvane Connect' || exit 1
await_window Tasks
await_window 'Online Users'
await at_place Tasks "$before" || fail "the tasks window came back at [$(place Tasks)], it was at [$before]"
has_window Chat && fail "the hidden chat window came back shown"
shot restarted
# No wizard after a good preferences file: it would have come before the Connect window could. Ctrl+Q inside
# the Connect window quits cleanly.
open_connect
has_window 'Welcome to Corvane!' && fail "the wizard came although the preferences were read"
key ctrl+q
quit_client || fail "the client's exit status after Ctrl+Q in the Connect window: ${exit_code:-none}"

# A corvane: URL on the command line opens the Connect window prefilled and connects only when the user says so.
connections() { tr -d '\r' <"$out/peer.log" | grep -Ec '^connection [0-9]+$'; }
connected_again() { [ "$(connections)" != "$seen" ]; }
seen=$(connections)
start_client url "corvane://127.0.0.1:$peer_port"
await_window Connect && await_focus Connect
sleep 1
[ "$(connections)" = "$seen" ] || fail "the URL connected before the user confirmed it"
shot url
key Return
await_no_window Connect
await connected_again || fail "Connect in the prefilled window did not connect"
activate 'Corvane Connect'
key ctrl+q
quit_client || fail "the client's exit status after the URL start: ${exit_code:-none}"

# Ctrl+Q while the splash runs quits at once and cleanly.
splash_shown() { # the splash is the client's one tall window without a title
  local id
  for id in $(xdotool search --onlyvisible --classname '^corvane\.exe$' 2>/dev/null); do
    [ -z "$(xdotool getwindowname "$id" 2>/dev/null)" ] &&
      [ "$(xwininfo -id "$id" 2>/dev/null | awk '/Height/ { print $2 }')" -gt 300 ] 2>/dev/null && return 0
  done
  return 1
}
start_client splash
await_window 'Corvane Connect' || exit 1
poll 10 splash_shown || echo "note: the splash came and went unseen; Ctrl+Q goes to the main window"
key ctrl+q
quit_client || fail "the client's exit status after Ctrl+Q under the splash: ${exit_code:-none}"

# A server with an agreement: the agreement window comes up, and Agree logs in and lists the users.
peer_stop
peer_start "$peer" "$out/peer.log" 600 --world "$world" --scenario world || die "the peer did not start again"
start_client agreement
await_window 'Corvane Connect' || exit 1
connect_here
if await_window Agreement; then
  shot agreement
  logged '^read 107 '
  peer_read '^read 121 ' && fail "agreed before the user did"
  click_agree
  await_no_window Agreement
  logged '^read 121 '
  logged '^read 300 '
  shot agreed
fi
activate 'Corvane Connect'
key ctrl+q
quit_client || fail "the client's exit status after the agreement: ${exit_code:-none}"

# The server says goodbye and closes: one box with its text, no connection-lost box after it.
peer_stop
peer_start "$peer" "$out/peer.log" 600 --world "$world" --scenario disconnect || die "the peer did not start again"
start_client goodbye
await_window 'Corvane Connect' || exit 1
connect_here
await_window Agreement && click_agree
if await_window Disconnected; then
  shot goodbye
  [ "$(window_count 'Disconnected|Connection Lost')" -eq 1 ] || fail "more than one box for the server's goodbye"
  activate Disconnected
  key Return
  await_no_window Disconnected
  sleep 1.5	# a second box would come now
  has_window 'Connection Lost' && fail "a connection-lost box followed the server's goodbye"
  await has_title Chat || fail "the chat title was not restored"
fi
activate 'Corvane Connect'
key ctrl+q
quit_client || fail "the client's exit status after the goodbye: ${exit_code:-none}"

peer_stop
finish
