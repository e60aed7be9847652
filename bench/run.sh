#!/usr/bin/env bash
# Runs the foundation, network, view, image, tree store, outline, list, users and chat, login and HTTP benchmarks under Wine, then
# the start-up one; build first (tools/setup.sh).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/wine-prefix.sh"
trap stop_wine_session EXIT
start_wine_session || exit 1
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/foundation_bench.exe" "$@"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/net_bench.exe"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/tunnel_bench.exe"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/views_bench.exe"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/image_bench.exe"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/trees_bench.exe"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/login_bench.exe"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/outline_bench.exe"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/lists_bench.exe"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/chat_bench.exe"
# The HTTP benchmark GETs a 64 MiB file from nginx on loopback, with a private configuration, stopped by its pid.
http_work=$(mktemp -d)
chmod 755 "$http_work"
mkdir -p "$http_work/www" "$http_work/tmp"
head -c $((64 * 1024 * 1024)) /dev/urandom >"$http_work/www/big.bin"
chmod -R a+rX "$http_work/www"
http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$http_work/nginx.conf" <<CONF
worker_processes 1;
pid $http_work/nginx.pid;
error_log $http_work/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $http_work/tmp/body;
  proxy_temp_path $http_work/tmp/proxy;
  fastcgi_temp_path $http_work/tmp/fastcgi;
  uwsgi_temp_path $http_work/tmp/uwsgi;
  scgi_temp_path $http_work/tmp/scgi;
  sendfile on;
  server { listen 127.0.0.1:$http_port; root $http_work/www; }
}
CONF
nginx -p "$http_work" -c "$http_work/nginx.conf" -g 'daemon off;' </dev/null >"$http_work/nginx.out" 2>&1 &
http_pid=$!
trap 'kill "$http_pid" 2>/dev/null; wait "$http_pid" 2>/dev/null; rm -rf "$http_work"; stop_wine_session' EXIT
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $http_port), 0.2)" 2>/dev/null && break
  sleep 0.1
done
CORVANE_HTTP_NGINX_PORT=$http_port CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} \
  "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/http_bench.exe"
kill "$http_pid" 2>/dev/null; wait "$http_pid" 2>/dev/null; rm -rf "$http_work"; stop_wine_session
trap - EXIT
# The start-up benchmark runs its own session: it times whole program launches.
"$top/bench/startup.sh"
