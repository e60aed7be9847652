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
source "$here/../tools/wine-env.sh"
source "$here/peer/peer-session.sh"
out=$CORVANE_RUN/app-shell
rm -rf "$out" && mkdir -p "$out"
failures=0
client=

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
cleanup() {
  [ -n "$client" ] && kill "$client" 2>/dev/null && wait "$client" 2>/dev/null
  peer_stop
}
trap cleanup EXIT

prefs="$(dirname "$exe")/Data/Corvane Prefs"
rm -f "$prefs"

start_client() { # name [argument]
  CORVANE_TIMEOUT=120 "$here/../tools/wine-run" "$exe" ${2:+"$2"} >"$out/client-$1.txt" 2>&1 &
  client=$!
}
# Waits for the client to end by itself; its exit status.
wait_client() {
  for _ in $(seq 150); do kill -0 "$client" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$client" 2>/dev/null && { fail "the client did not quit"; kill "$client"; }
  wait "$client"
  local code=$?
  client=
  return $code
}
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
wait_visible() { # title-pattern [tenths]
  for _ in $(seq "${2:-100}"); do
    [ -n "$(visible "$1")" ] && return 0
    sleep 0.1
  done
  fail "no visible window '$1'"
  return 1
}
wait_gone() {
  for _ in $(seq "${2:-100}"); do
    [ -z "$(visible "$1")" ] && return 0
    sleep 0.1
  done
  fail "window '$1' is still visible"
  return 1
}
shot() { sleep 0.3; import -window root "$out/$1.png"; }
logged() { tr -d '\r' <"$out/peer.log" | grep -Eq -- "$1" || fail "the peer logged no line matching '$1'"; }
# The top-left corner of a window's frame on the screen (xwininfo's: xdotool's position is off under Wine).
place() { xwininfo -id "$(visible "$1")" | sed -nE 's/.*Absolute upper-left (X|Y): +([0-9-]+).*/\2/p' | paste -sd' '; }
# Without a window manager nothing activates a window but a click: on its title bar.
focus() {
  local p
  p=$(place "$1")
  [ -n "$p" ] || return 1
  set -- $p
  xdotool mousemove $(($1 + 60)) $(($2 + 10)) click 1
  sleep 0.4
}
# Drags a window by its title bar so its frame's corner lands at x y.
drag_to() {
  local p
  p=$(place "$1")
  set -- $p "$2" "$3"
  xdotool mousemove $(($1 + 60)) $(($2 + 10)) mousedown 1 mousemove $(($3 + 30)) $(($4 + 10)) sleep 0.2 \
    mousemove $(($3 + 60)) $(($4 + 10)) sleep 0.2 mouseup 1
  sleep 0.5
}
key() { xdotool key --delay 60 "$@"; sleep 0.3; }

peer_start "$peer" "$out/peer.log" 90 --world "$world" --scenario no-agreement ||
  { fail "the peer did not start"; cat "$out/peer.log.stderr"; exit 1; }

# A first start: the main window, the three windows, the splash, then the first-run wizard.
start_client first
wait_visible '^Corvane Connect$' 300 || { cat "$out/client-first.txt"; exit 1; }
for title in '^Tasks$' '^Chat$' '^Online Users$'; do wait_visible "$title" 20; done
shot start
wait_visible '^Welcome to Corvane!$' 80 && { focus '^Welcome to Corvane!$'; key Escape; }
wait_gone '^Welcome to Corvane!$' 30

# Ctrl+K opens the Connect window; Connect logs in to the peer, which needs no agreement.
focus '^Corvane Connect$'
key ctrl+k
wait_visible '^Connect$' 50 && {
  xdotool type --delay 40 "127.0.0.1:$peer_port"
  key Return
}
wait_gone '^Connect$' 50
wait_visible "^Chat \\(" 80	# retitled with the server's name
for _ in $(seq 80); do tr -d '\r' <"$out/peer.log" | grep -q '^read 300' && break; sleep 0.1; done
sleep 0.5
shot connected
logged '^read 107 '
logged '^read 121 '
logged '^read 300 '

# Alt+F4 hides the front window; F4 alone would open the files, not close anything.
focus '^Chat \('
shot chat-focused
key alt+F4
shot after-alt-f4
wait_gone '^Chat \(' 30
[ -n "$(visible '^Corvane Connect$')" ] || fail "Alt+F4 closed the main window too"
# Ctrl+Alt+F closes the file windows: with none open, nothing else goes.
focus '^Tasks \('
key ctrl+alt+f
[ -n "$(visible '^Tasks \(')" ] || fail "Ctrl+Alt+F hid the tasks window"

# A place to find again after the restart.
drag_to '^Tasks \(' 500 420
before=$(place '^Tasks \(')
[ "$before" = "500 420" ] || fail "the tasks window was dragged to [$before]" 
focus '^Corvane Connect$'
key ctrl+q
wait_client || fail "the client's exit status after Ctrl+Q: $?"
logged 'closed by the client'
[ -f "$prefs" ] || fail "no preferences file after quitting"

# The restart: the tasks window where it was, the hidden chat window still hidden.
start_client second
wait_visible '^Corvane Connect$' 300 || exit 1
wait_visible '^Tasks$' 30
sleep 0.5
after=$(place '^Tasks$')
[ "$before" = "$after" ] || fail "the tasks window came back at [$after], it was at [$before]"
[ -z "$(visible '^Chat$')" ] || fail "the hidden chat window came back shown"
shot restarted
# No wizard after a good preferences file; Ctrl+Q inside the Connect window quits cleanly.
sleep 3.5
[ -z "$(visible '^Welcome to Corvane!$')" ] || fail "the wizard came although the preferences were read"
focus '^Corvane Connect$'
key ctrl+k
wait_visible '^Connect$' 50
key ctrl+q
wait_client || fail "the client's exit status after Ctrl+Q in the Connect window: $?"

# A corvane: URL on the command line opens the Connect window prefilled and connects only when the user says so.
connections() { tr -d '\r' <"$out/peer.log" | grep -Ec '^connection [0-9]+$'; }
seen=$(connections)
start_client url "corvane://127.0.0.1:$peer_port"
wait_visible '^Connect$' 100
sleep 1
[ "$(connections)" = "$seen" ] || fail "the URL connected before the user confirmed it"
shot url
key Return
wait_gone '^Connect$' 50
for _ in $(seq 50); do [ "$(connections)" != "$seen" ] && break; sleep 0.1; done
[ "$(connections)" != "$seen" ] || fail "Connect in the prefilled window did not connect"
focus '^Corvane Connect$'
key ctrl+q
wait_client || fail "the client's exit status after the URL start: $?"

# Ctrl+Q while the splash runs quits at once and cleanly.
start_client splash
wait_visible '^Corvane Connect$' 300 || exit 1
sleep 0.5
key ctrl+q
wait_client || fail "the client's exit status after Ctrl+Q under the splash: $?"

# A server with an agreement: the agreement window comes up, and Agree logs in and lists the users.
peer_stop
peer_start "$peer" "$out/peer.log" 60 --world "$world" --scenario world ||
  { fail "the peer did not start again"; exit 1; }
start_client agreement
wait_visible '^Corvane Connect$' 300 || exit 1
sleep 3.5	# the splash
focus '^Corvane Connect$'
key ctrl+k
wait_visible '^Connect$' 50 && { xdotool type --delay 40 "127.0.0.1:$peer_port"; key Return; }
if wait_visible '^Agreement$' 80; then
  shot agreement
  logged '^read 107 '
  tr -d '\r' <"$out/peer.log" | grep -q '^read 121 ' && fail "agreed before the user did"
  # Agree sits centred, about 75 pixels above the bottom edge for a short text; Disagree 24 above it.
  xwininfo -id "$(visible '^Agreement$')" >"$out/agreement.txt"
  ax=$(sed -nE 's/.*Absolute upper-left X: +([0-9-]+).*/\1/p' "$out/agreement.txt")
  ay=$(sed -nE 's/.*Absolute upper-left Y: +([0-9-]+).*/\1/p' "$out/agreement.txt")
  aw=$(sed -nE 's/.*Width: +([0-9]+).*/\1/p' "$out/agreement.txt")
  ah=$(sed -nE 's/.*Height: +([0-9]+).*/\1/p' "$out/agreement.txt")
  xdotool mousemove $((ax + aw / 2)) $((ay + ah - 75)) click 1
  wait_gone '^Agreement$' 50
  for _ in $(seq 80); do tr -d '\r' <"$out/peer.log" | grep -q '^read 300' && break; sleep 0.1; done
  logged '^read 121 '
  logged '^read 300 '
  shot agreed
fi
focus '^Corvane Connect$'
key ctrl+q
wait_client || fail "the client's exit status after the agreement: $?"

# The server says goodbye and closes: one box with its text, no connection-lost box after it.
peer_stop
peer_start "$peer" "$out/peer.log" 60 --world "$world" --scenario disconnect ||
  { fail "the peer did not start again"; exit 1; }
start_client goodbye
wait_visible '^Corvane Connect$' 300 || exit 1
sleep 3.5
focus '^Corvane Connect$'
key ctrl+k
wait_visible '^Connect$' 50 && { xdotool type --delay 40 "127.0.0.1:$peer_port"; key Return; }
wait_visible '^Agreement$' 80 && {
  xwininfo -id "$(visible '^Agreement$')" >"$out/agreement.txt"
  ax=$(sed -nE 's/.*Absolute upper-left X: +([0-9-]+).*/\1/p' "$out/agreement.txt")
  ay=$(sed -nE 's/.*Absolute upper-left Y: +([0-9-]+).*/\1/p' "$out/agreement.txt")
  aw=$(sed -nE 's/.*Width: +([0-9]+).*/\1/p' "$out/agreement.txt")
  ah=$(sed -nE 's/.*Height: +([0-9]+).*/\1/p' "$out/agreement.txt")
  xdotool mousemove $((ax + aw / 2)) $((ay + ah - 75)) click 1
}
if wait_visible '^Disconnected$' 80; then
  shot goodbye
  [ "$(xdotool search --onlyvisible --name '^(Disconnected|Connection Lost)$' | wc -l)" -eq 1 ] ||
    fail "more than one box for the server's goodbye"
  focus '^Disconnected$'
  key Return
  wait_gone '^Disconnected$' 30
  sleep 1.5
  [ -z "$(visible '^Connection Lost$')" ] || fail "a connection-lost box followed the server's goodbye"
  [ -n "$(xdotool search --name '^Chat$' 2>/dev/null | head -1)" ] || fail "the chat title was not restored"
fi
focus '^Corvane Connect$'
key ctrl+q
wait_client || fail "the client's exit status after the goodbye: $?"

peer_stop
if [ "$failures" -eq 0 ]; then echo "the shell works end to end"; else echo "$failures failure(s)"; fi
[ "$failures" -eq 0 ]
