#!/usr/bin/env bash
# The test peer's console server: each scenario against a host-side client of its own bytes, then what the
# server logged, its time-out and its stop on a signal.
#   peer_standalone.sh PEER WORLD
set -u
exe=$1
world=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=peer-standalone
source "$here/support/e2e.sh"
users="Ada,Grey Idler,Admin,Quiet One"

source "$here/peer/peer-session.sh"
at_exit() { peer_stop; }
start() { # log-name timeout-seconds extra-arguments...
  local name=$1 seconds=$2
  shift 2
  peer_start "$exe" "$out/$name.log" "$seconds" --world "$world" "$@" && { port=$peer_port; return 0; }
  fail "$name: the server did not start"; cat "$out/$name.log.stderr"
  return 1
}
ended() { # name expected-status
  peer_wait
  local code=$?
  [ "$code" -eq "$2" ] || fail "$1: exit status $code, expected $2"
}
logged() { # name pattern
  tr -d '\r' <"$out/$1.log" | grep -Eq -- "$2" || fail "$1: no log line matching '$2'"
}

for scenario in world old early-agreement no-agreement login-error refuse badmagic disconnect disconnect-stay \
  disconnect-bare drop odd; do
  start "$scenario" 30 --scenario "$scenario" --once || continue
  python3 "$here/peer/standalone_client.py" "$scenario" "$port" "$users" || fail "$scenario: the client's checks"
  ended "$scenario" 0
  logged "$scenario" "^read handshake .* ok$"
  logged "$scenario" "^stopping: done$"
done

# The folder tree: listings byte for byte and every change, as a client browsing it sees them.
if start files 30 --once; then
  python3 "$here/peer/standalone_client.py" files "$port" "$users" || fail "files: the client's checks"
  ended files 0
  logged files '^read 200 id 5: 202 \(13 bytes\) "/Software"$'
  logged files '^sent reply 200 id 4: /: 11 items$'
  logged files '^sent reply 200 id [0-9]+ error 1: 100 \(30 bytes\) "The folder could not be found."$'
  logged files '^moved Welcome.txt to /Empty$'
fi

# What it serves, for a person trying the client.
CORVANE_TIMEOUT=60 "$here/../tools/wine-run" "$exe" --help >"$out/help.txt" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "--help: exit status $code"
help=$(tr -d '\r' <"$out/help.txt")
for served in "200 folder listing" "204 delete" "205 new folder" "206 information" "207 rename" "208 move" \
  "209 make alias" "107 login" "--world FILE"; do
  grep -qF -- "$served" <<<"$help" || fail "--help does not name '$served'"
done

# A world file with a clash of names is refused, naming its line.
printf 'name Clash\nfile TEXT ttxt 5 Docs/a\nfolder Docs/a\n' >"$out/clash.txt"
CORVANE_TIMEOUT=60 "$here/../tools/wine-run" "$exe" --world "$out/clash.txt" >"$out/clash.out" 2>&1
code=$?
[ "$code" -eq 2 ] || fail "a clashing world: exit status $code, expected 2"
tr -d '\r' <"$out/clash.out" | grep -q '^line 3: ' || fail "a clashing world: its line is not named"

# A numbered series of files and names with escaped bytes: "Item 2" of a series of two clashes with a file of that
# name, and an escaped "/" is a byte of its name, not a level (a file "a" beside "a/b" is no clash).
printf 'files 2 TEXT ttxt 5 S/Item #\nfile TEXT ttxt 5 S/a\\x2Fb\nfile TEXT ttxt 5 S/Item 2\n' >"$out/series.txt"
CORVANE_TIMEOUT=60 "$here/../tools/wine-run" "$exe" --world "$out/series.txt" >"$out/series.out" 2>&1
code=$?
[ "$code" -eq 2 ] || fail "a series clashing with a file: exit status $code, expected 2"
tr -d '\r' <"$out/series.out" | grep -q '^line 3: ' || fail "a series clashing with a file: line 3 is not named"
printf 'files 2 TEXT ttxt 5 S/Item #\nfile TEXT ttxt 5 S/a\\x2Fb\nfile TEXT ttxt 5 S/a\n' >"$out/escaped.txt"
CORVANE_TIMEOUT=60 "$here/../tools/wine-run" "$exe" --world "$out/escaped.txt" --port 0 --timeout 1 >"$out/escaped.out" 2>&1
code=$?
[ "$code" -eq 3 ] || fail "an escaped slash: exit status $code, expected 3 (served, then timed out): $(cat "$out/escaped.out")"

# What the server read, the password by its size only.
logged world '^read 107 id 1: 105 \(5 bytes\) "guest"; 106 \(6 bytes, plain text once inverted\); 160 \(2 bytes\) = 151$'
logged world '^read 121 id 2: 102 \(6 bytes\) "Tester"; 104 \(2 bytes\) = 128; 113 \(2 bytes\) = 0$'
logged world '^read 999 id 4: 101 \(1 bytes\) "\?"$'
logged world '^read 300 id 3: no fields$'
logged old '^read 304 '
# A client that forgets to invert: its texts show as the bytes they decode to.
if start plain 30 --once; then
  python3 "$here/peer/standalone_client.py" plain "$port" "$users" || fail "plain: the client's checks"
  ended plain 0
  logged plain '^read 107 id 1: 105 \(5 bytes\) "\\x98\\x8A\\x9A\\x8C\\x8B"; 106 \(6 bytes, not plain text once inverted\)'
fi
# Told the password, it says whether the inverted form matches, and still never shows it.
# (Log names differ in more than case: the program's file system ignores case.)
for row in "right:secret:matches" "wrong:Secret:does not match"; do
  IFS=: read -r which password verdict <<<"$row"
  if start "password-$which" 30 --once --password "$password"; then
    python3 "$here/peer/standalone_client.py" world "$port" "$users" || fail "password-$which: the client's checks"
    ended "password-$which" 0
    logged "password-$which" "^read 107 id 1: 105 \\(5 bytes\\) \"guest\"; 106 \\(6 bytes, $verdict once inverted\\)"
  fi
done
grep -qi secret "$out"/*.log && fail "a password reached a log"

# The disconnect waits for the test's go-ahead, a file.
if start after 30 --scenario disconnect --once --after "$out/go"; then
  python3 "$here/peer/standalone_client.py" disconnect "$port" "$users" "$out/go" || fail "after: the client's checks"
  ended after 0
  logged after "^waiting for "
fi

# Nobody comes: the time-out ends it with status 3.
if start idle 2; then
  ended idle 3
  logged idle "^stopping: time-out$"
fi

# Ctrl+C (SIGINT to the program) ends it at once, however long its time-out.
if start signal 120; then
  sleep 0.5
  peer_stop
  code=$?
  [ "$code" -eq 0 ] || fail "signal: exit status $code, expected 0"
  logged signal "^stopping: signal$"
fi

finish
