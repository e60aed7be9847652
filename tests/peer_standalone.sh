#!/usr/bin/env bash
# The test peer's console server: each scenario against a host-side client of its own bytes, then what the
# server logged, its time-out and its stop on a signal.
#   peer_standalone.sh PEER WORLD
set -u
exe=$1
world=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/wine-env.sh"
out=$CORVANE_RUN/peer-standalone
rm -rf "$out" && mkdir -p "$out"
failures=0
users="Ada,Grey Idler,Admin,Quiet One"
pid=

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT

# Starts the server; waits for its "listening" line and sets port.
start() { # log-name timeout-seconds extra-arguments...
  local name=$1 seconds=$2
  shift 2
  CORVANE_TIMEOUT=$((seconds + 30)) "$here/../tools/wine-run" "$exe" --port 0 --world "$world" --timeout "$seconds" \
    --log "$out/$name.log" "$@" >"$out/$name.stdout" 2>"$out/$name.stderr" &
  pid=$!
  port=
  for _ in $(seq 100); do
    port=$(sed -nE 's/^listening on 127\.0\.0\.1:([0-9]+).*/\1/p' "$out/$name.log" 2>/dev/null | tr -d '\r')
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  fail "$name: the server did not start"; cat "$out/$name.stderr"
  return 1
}
# Waits for the server to end and checks its exit status.
finish() { # name expected-status
  wait "$pid"
  local code=$?
  pid=
  [ "$code" -eq "$2" ] || fail "$1: exit status $code, expected $2"
}
logged() { # name pattern
  tr -d '\r' <"$out/$1.log" | grep -Eq -- "$2" || fail "$1: no log line matching '$2'"
}

for scenario in world old early-agreement no-agreement login-error refuse badmagic disconnect drop; do
  start "$scenario" 30 --scenario "$scenario" --once || continue
  python3 "$here/peer/standalone_client.py" "$scenario" "$port" "$users" || fail "$scenario: the client's checks"
  finish "$scenario" 0
  logged "$scenario" "^read handshake .* ok$"
  logged "$scenario" "^stopping: done$"
done

# What the server read, the password by its size only.
logged world '^read 107 id 1: 105 \(5 bytes\) "guest"; 106 \(6 bytes\); 160 \(2 bytes\) = 151$'
logged world '^read 121 id 2: 102 \(6 bytes\) "Tester"; 104 \(2 bytes\) = 128; 113 \(2 bytes\) = 0$'
logged world '^read 999 id 4: 101 \(1 bytes\) "\?"$'
logged world '^read 300 id 3: no fields$'
logged old '^read 304 '
grep -q secret "$out"/*.log && fail "a password reached a log"

# Nobody comes: the time-out ends it with status 3.
if start idle 2; then
  finish idle 3
  logged idle "^stopping: time-out$"
fi

# Ctrl+C (SIGINT to the program) ends it at once, however long its time-out.
if start signal 120; then
  sleep 0.5
  kill -INT "$(pgrep -P "$pid" -f corvane_peer | head -1)" 2>/dev/null || kill -INT "$pid"
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { fail "signal: still running"; kill "$pid"; }
  finish signal 0
  logged signal "^stopping: signal$"
fi

[ "$failures" -eq 0 ] && echo "peer_standalone: all checks passed" || echo "peer_standalone: $failures failed"
[ "$failures" -eq 0 ]
