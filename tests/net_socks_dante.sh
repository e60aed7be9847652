#!/usr/bin/env bash
# Runs the SOCKS 4 tests that need a real server: Debian's danted, on loopback only, started and stopped here.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/e2e.sh"
danted=$(command -v danted || echo /usr/sbin/danted)
[ -x "$danted" ] || { echo "FAIL: danted not installed (tools/setup.sh installs dante-server)"; exit 1; }
work=$(mktemp -d)
port=$(free_port)
cat >"$work/danted.conf" <<CONF
logoutput: $work/danted.log
internal: 127.0.0.1 port = $port
external: 127.0.0.1
clientmethod: none
socksmethod: none
user.unprivileged: nobody
client pass {
  from: 127.0.0.0/8 to: 127.0.0.0/8
}
socks pass {
  from: 127.0.0.0/8 to: 127.0.0.0/8
  command: connect
}
CONF
"$danted" -f "$work/danted.conf" -p "$work/danted.pid" -N 1 </dev/null >"$work/stdout" 2>&1 &
pid=$!
at_exit() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"; }
wait_port "$port" || { cat "$work/danted.log" "$work/stdout" 2>/dev/null | tail -20; die "danted did not start"; }
CORVANE_SOCKS_PORT=$port CORVANE_TIMEOUT=300 "$here/../tools/wine-run" "$exe" --gtest_filter='SocksTest.RealServer*'
code=$?
[ "$code" -eq 0 ] || { cat "$work/danted.log" "$work/stdout" 2>/dev/null | tail -20; }
exit $code
