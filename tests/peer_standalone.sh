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
# The server's time-out where a client comes: a watchdog, long enough for a loaded machine's slow client start.
serve=300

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
  start "$scenario" "$serve" --scenario "$scenario" --once || continue
  python3 "$here/peer/standalone_client.py" "$scenario" "$port" "$users" || fail "$scenario: the client's checks"
  ended "$scenario" 0
  logged "$scenario" "^read handshake .* ok$"
  logged "$scenario" "^stopping: done$"
done

# The folder tree: listings byte for byte and every change, as a client browsing it sees them.
if start files "$serve" --once; then
  python3 "$here/peer/standalone_client.py" files "$port" "$users" || fail "files: the client's checks"
  ended files 0
  logged files '^read 200 id 5: 202 \(13 bytes\) "/Software"$'
  logged files '^sent reply 200 id 4: /: 11 items$'
  logged files '^sent reply 200 id [0-9]+ error 1: 100 \(30 bytes\) "The folder could not be found."$'
  logged files '^moved Welcome.txt to /Empty$'
fi

# News: bundles, threads, articles and every change; then the flat board of an old server and its push.
if start news 30 --once; then
  python3 "$here/peer/standalone_client.py" news "$port" "$users" || fail "news: the client's checks"
  ended news 0
  logged news '^sent reply 370 id 4: 3 entries of /$'
  logged news '^sent reply 371 id [0-9]+: 4 articles of /General/Announcements$'
  logged news '^posted article 5 in /General/Announcements$'
  logged news '^sent reply 371 id [0-9]+ error 1: 100 \([0-9]+ bytes\) "The news category could not be found."$'
fi
if start board 30 --scenario old --once; then
  python3 "$here/peer/standalone_client.py" board "$port" "$users" || fail "board: the client's checks"
  ended board 0
  logged board '^sent 102 board message$'
fi

# Chat, messages, information, accounts and broadcasts, and lines pushed through a file.
if start community 30 --once --push "$out/push.txt"; then
  : >"$out/push.txt"
  python3 "$here/peer/standalone_client.py" community "$port" "$users" "$out/push.txt" ||
    fail "community: the client's checks"
  ended community 0
  logged community '^read 105 id [0-9]+: 101 \(5 bytes\) "hello"$'
  logged community '^account ada modified, password unchanged$'
  logged community '^sent 113 pushed: 114 \(2 bytes\) = 9; 103 \(2 bytes\) = 1; 102 \(3 bytes\) "Ada"$'
  grep -q lovelace "$out/community.log" && fail "community: an account's password reached the log"
fi

# Files move over the port above: downloads whole and resumed, an upload cut and resumed; folders too.
if start transfers 30 --once; then
  python3 "$here/peer/standalone_client.py" transfers "$port" "$users" || fail "transfers: the client's checks"
  ended transfers 0
  logged transfers '^transfer [0-9]+: sent [0-9]+ bytes$'
  logged transfers 'kept as the partial file$'
  logged transfers ', the file is whole$'
  logged transfers '^transfer 12345: unknown reference 12345: closed$'
  logged transfers '^folder download /Documents: 7 items, 1057655 bytes, reference [0-9]+$'
  logged transfers '^transfer [0-9]+: item /Read Me.txt: resumes at 100$'
  logged transfers '^transfer [0-9]+: 7 items offered$'
  logged transfers '^transfer [0-9]+: cut in /b.bin after [0-9]+ of [0-9]+ bytes, kept as the partial file$'
  logged transfers '^transfer [0-9]+: item /b.bin: stored 9000 bytes, data crc32 [0-9a-f]{8}$'
fi

# What it serves, for a person trying the client.
run_program "$exe" --help >"$out/help.txt" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "--help: exit status $code"
help=$(tr -d '\r' <"$out/help.txt")
for served in "200 folder listing" "202 download or view" "203 upload" "204 delete" "205 new folder" \
  "206 information" "207 rename" "208 move" "209 make alias" "107 login" "--world FILE" "370 bundle listing" \
  "410 post" "101 the flat board" "105 chat" "303 client information" "350 to 353" "--push FILE" \
  "210 folder download" "213 folder"; do
  grep -qF -- "$served" <<<"$help" || fail "--help does not name '$served'"
done

# A world file with a clash of names is refused, naming its line.
printf 'name Clash\nfile TEXT ttxt 5 Docs/a\nfolder Docs/a\n' >"$out/clash.txt"
run_program "$exe" --world "$out/clash.txt" >"$out/clash.out" 2>&1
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
if start plain "$serve" --once; then
  python3 "$here/peer/standalone_client.py" plain "$port" "$users" || fail "plain: the client's checks"
  ended plain 0
  logged plain '^read 107 id 1: 105 \(5 bytes\) "\\x98\\x8A\\x9A\\x8C\\x8B"; 106 \(6 bytes, not plain text once inverted\)'
fi
# Told the password, it says whether the inverted form matches, and still never shows it.
# (Log names differ in more than case: the program's file system ignores case.)
for row in "right:secret:matches" "wrong:Secret:does not match"; do
  IFS=: read -r which password verdict <<<"$row"
  if start "password-$which" "$serve" --once --password "$password"; then
    python3 "$here/peer/standalone_client.py" world "$port" "$users" || fail "password-$which: the client's checks"
    ended "password-$which" 0
    logged "password-$which" "^read 107 id 1: 105 \\(5 bytes\\) \"guest\"; 106 \\(6 bytes, $verdict once inverted\\)"
  fi
done
grep -qi secret "$out"/*.log && fail "a password reached a log"

# The disconnect waits for the test's go-ahead, a file.
if start after "$serve" --scenario disconnect --once --after "$out/go"; then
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
