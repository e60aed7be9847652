#!/usr/bin/env bash
# Runs the tunnel through real peers from Debian, on loopback only, started and stopped here: tinyproxy and squid
# as the system's HTTP proxy (each restarted once mid-stream when the test asks), and danted for SOCKS 4.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/e2e.sh"
tinyproxy=$(command -v tinyproxy || echo /usr/bin/tinyproxy)
squid=$(command -v squid || echo /usr/sbin/squid)
danted=$(command -v danted || echo /usr/sbin/danted)
for p in "$tinyproxy" "$squid" "$danted"; do
  [ -x "$p" ] || { echo "FAIL: $p not installed (tools/setup.sh installs tinyproxy, squid and dante-server)"; exit 1; }
done
# Started by root, squid drops to its own user (it refuses to run as root) and writes its logs here: a folder that
# user can enter and write, in /tmp, since TMPDIR may name a private one.
work=$(mktemp -d -p /tmp)
chmod 0777 "$work"
pids=()
at_exit() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "$work"; }

tiny_port=$(free_port)
cat >"$work/tinyproxy.conf" <<CONF
Port $tiny_port
Listen 127.0.0.1
Timeout 600
MaxClients 20
Allow 127.0.0.1
LogLevel Info
CONF

squid_port=$(free_port)
cat >"$work/squid.conf" <<CONF
http_port 127.0.0.1:$squid_port
http_access allow localhost
http_access deny all
cache deny all
pid_filename $work/squid.pid
cache_log $work/squid-cache.log
access_log $work/squid-access.log
coredump_dir $work
shutdown_lifetime 0 seconds
CONF

socks_port=$(free_port)
cat >"$work/danted.conf" <<CONF
logoutput: $work/danted.log
internal: 127.0.0.1 port = $socks_port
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

# Runs a proxy and restarts it whenever the test leaves a file named restart in the control folder.
serve() {
  local name=$1 port=$2 ctl=$3
  shift 3
  "$@" </dev/null >>"$work/$name.out" 2>&1 &
  proxy=$!
  trap 'kill "$proxy" 2>/dev/null; wait "$proxy" 2>/dev/null; exit 0' TERM
  while :; do
    if [ -e "$ctl/restart" ]; then
      kill "$proxy" 2>/dev/null
      wait "$proxy" 2>/dev/null
      "$@" </dev/null >>"$work/$name.out" 2>&1 &
      proxy=$!
      wait_port "$port"	# minutes: the test program waits longer
      rm -f "$ctl/restart"
    fi
    sleep 0.2
  done
}

run_through() {
  local name=$1 port=$2
  shift 2
  local ctl="$work/ctl-$name"
  mkdir -p "$ctl"
  chmod 0777 "$ctl"
  serve "$name" "$port" "$ctl" "$@" &
  local server=$!
  pids+=("$server")
  wait_port "$port" || {
    echo "FAIL: $name did not start"
    tail -20 "$work/$name.out" "$work"/squid-cache.log 2>/dev/null
    return 1
  }
  CORVANE_HTTP_PROXY_PORT=$port CORVANE_PROXY_CONTROL=$ctl run_program "$exe" \
    --gtest_filter='UHttpTunnelReal.ThroughTheSystemProxy*'
  local code=$?
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  [ "$code" -eq 0 ] || {
    echo "--- $name: the test program ended with status $code"
    tail -20 "$work/$name.out" "$work"/squid-cache.log
  }
  return $code
}

status=0
run_through tinyproxy "$tiny_port" "$tinyproxy" -d -c "$work/tinyproxy.conf" || status=1
# A service name of this run's own: squid names its shared memory by it, and a squid that died elsewhere leaves its
# segments behind, which would stop every later one that shares the name.
run_through squid "$squid_port" "$squid" -N -n "corvane$$" -f "$work/squid.conf" || status=1

"$danted" -f "$work/danted.conf" -p "$work/danted.pid" -N 1 </dev/null >"$work/danted.out" 2>&1 &
pids+=($!)
wait_port "$socks_port"
CORVANE_SOCKS_PORT=$socks_port run_program "$exe" \
  --gtest_filter='UHttpTunnelReal.ThroughASocks*' || { status=1; tail -20 "$work/danted.log"; }
exit $status
