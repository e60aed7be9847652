# Starting and stopping the test peer's console server from an end-to-end script (source it after wine-env.sh):
#   peer_start PEER_EXE LOG_FILE SECONDS [ARGUMENTS...]   sets peer_pid and peer_port (0 when it did not start)
#   peer_stop                                            Ctrl+C, then a kill when it does not end; returns its status
peer_pid=
peer_port=0

peer_start() {
  local exe=$1 log=$2 seconds=$3
  shift 3
  rm -f "$log"
  CORVANE_TIMEOUT=$((seconds + 30)) "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-run" "$exe" --port 0 \
    --timeout "$seconds" --log "$log" "$@" >"$log.stdout" 2>"$log.stderr" &
  peer_pid=$!
  peer_port=0
  # An end-to-end script shows the peer's log beside the programs' when it fails.
  declare -p e2e_logs >/dev/null 2>&1 && [[ " ${e2e_logs[*]} " != *" $log "* ]] && e2e_logs+=("$log")
  # Minutes by the clock, not a count of looks: a Wine program can take that long to start on a loaded machine.
  local deadline=$((SECONDS + ${e2e_patience:-300}))
  while [ $SECONDS -lt $deadline ]; do
    peer_port=$(sed -nE 's/^listening on 127\.0\.0\.1:([0-9]+).*/\1/p' "$log" 2>/dev/null | tr -d '\r')
    [ -n "$peer_port" ] && return 0
    kill -0 "$peer_pid" 2>/dev/null || break
    sleep 0.1
  done
  peer_port=0
  return 1
}

# The status of a server that already ended by itself (--once, its time-out), or of one stopped now.
peer_wait() {
  [ -n "$peer_pid" ] || return 0
  wait "$peer_pid"
  local code=$?
  peer_pid=
  return $code
}

peer_stop() {
  [ -n "$peer_pid" ] || return 0
  kill -INT "$peer_pid" 2>/dev/null
  local deadline=$((SECONDS + ${e2e_patience:-300}))
  while [ $SECONDS -lt $deadline ] && kill -0 "$peer_pid" 2>/dev/null; do sleep 0.1; done
  kill -0 "$peer_pid" 2>/dev/null && kill "$peer_pid" 2>/dev/null
  peer_wait
}

# A peer started with the log $out/peer-NAME.log, read by NAME (fail and await come from e2e.sh).
peer_log() { tr -d '\r' <"$out/peer-$1.log"; }
peer_logged() { peer_log "$1" | grep -Eq -- "$2"; }
logged() { peer_logged "$1" "$2" || fail "$1: the peer logged no line matching '$2'"; }
await_logged() { # name pattern
  await peer_logged "$1" "$2" && return 0
  fail "$1: the peer logged no line matching '$2'"
}
count_logged() { peer_log "$1" | grep -Ec -- "$2"; }
has_count_logged() { [ "$(count_logged "$1" "$2")" -ge "$3" ]; }
