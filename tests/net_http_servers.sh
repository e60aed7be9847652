#!/usr/bin/env bash
# Runs the HTTP GET tests that need real servers: Debian's python3 http.server and nginx, on loopback only, each
# with a private configuration, started and stopped here by pid.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/e2e.sh"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "FAIL: nginx not installed (tools/setup.sh installs it)"; exit 1; }
work=$(mktemp -d)
chmod 755 "$work"
# The same bytes the test expects: letters in a pattern that no compressor or filter leaves alone.
mkdir -p "$work/www" "$work/tmp"
python3 - "$work/www" <<'PY'
import sys
def served(n): return bytes(ord('a') + (i * 7 + i // 26) % 26 for i in range(n))
open(sys.argv[1] + '/small.txt', 'wb').write(served(1000))
open(sys.argv[1] + '/big.txt', 'wb').write(served(300000))
PY
chmod -R a+rX "$work/www"
pyport=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$work/www" "$pyport" </dev/null >"$work/python.log" 2>&1 &
pypid=$!
ngport=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  log_format reuse '\$connection \$connection_requests \$request';
  access_log $work/access.log reuse;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  types { text/plain txt; }
  keepalive_requests 100;
  server {
    listen 127.0.0.1:$ngport;
    root $work/www;
    # Compressed only for clients that ask for it.
    location /gzip/ { alias $work/www/; gzip on; gzip_types text/plain; gzip_min_length 1;
      gzip_http_version 1.0; gzip_proxied any; }
    # A filter that drops the length, so HTTP/1.1 answers come chunked.
    location /chunked/ { alias $work/www/; sub_filter 'never-there' 'x'; sub_filter_once off;
      sub_filter_types text/plain; }
  }
}
CONF
"$nginx" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' </dev/null >"$work/nginx.out" 2>&1 &
ngpid=$!
at_exit() { kill "$pypid" "$ngpid" 2>/dev/null; wait "$pypid" "$ngpid" 2>/dev/null; rm -rf "$work"; }
wait_port "$pyport" || { echo "FAIL: http.server did not start"; cat "$work/python.log"; exit 1; }
wait_port "$ngport" || { echo "FAIL: nginx did not start"; cat "$work/nginx.out" "$work/error.log"; exit 1; }
CORVANE_HTTP_PYTHON_PORT=$pyport CORVANE_HTTP_NGINX_PORT=$ngport CORVANE_TIMEOUT=300 \
  "$here/../tools/wine-run" "$exe" --gtest_filter='HttpTransactTest.RealServer*'
code=$?
# Every nginx request of the test came on one connection.
if [ "$code" -eq 0 ] && ! awk '$2 >= 7 { found = 1 } END { exit !found }' "$work/access.log"; then
  echo "FAIL: nginx saw no connection carrying all requests"
  code=1
fi
[ "$code" -eq 0 ] || { cat "$work/access.log" "$work/error.log" "$work/python.log" 2>/dev/null | tail -30; }
exit $code
