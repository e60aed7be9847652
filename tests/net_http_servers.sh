#!/usr/bin/env bash
# Runs the HTTP GET tests that need real servers: Debian's python3 http.server and nginx, on loopback only, each
# with a private configuration, started and stopped here by pid.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/e2e.sh"
source "$here/support/nginx.sh"
work=$(mktemp -d)
# The same bytes the test expects: letters in a pattern that no compressor or filter leaves alone.
mkdir -p "$work/www"
python3 - "$work/www" <<'PY'
import sys
def served(n): return bytes(ord('a') + (i * 7 + i // 26) % 26 for i in range(n))
open(sys.argv[1] + '/small.txt', 'wb').write(served(1000))
open(sys.argv[1] + '/big.txt', 'wb').write(served(300000))
PY
pyport=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$work/www" "$pyport" </dev/null >"$work/python.log" 2>&1 &
pypid=$!
at_exit() { kill "$pypid" 2>/dev/null; wait "$pypid" 2>/dev/null; nginx_stop; rm -rf "$work"; }
wait_port "$pyport" || { echo "FAIL: http.server did not start"; cat "$work/python.log"; exit 1; }
ngport=$(free_port)
nginx_start "$work" "$ngport" <<CONF || { echo "FAIL: nginx did not start"; exit 1; }
  log_format reuse '\$connection \$connection_requests \$request';
  access_log $work/access.log reuse;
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
CONF
CORVANE_HTTP_PYTHON_PORT=$pyport CORVANE_HTTP_NGINX_PORT=$ngport run_program "$exe" \
  --gtest_filter='HttpTransactTest.RealServer*'
code=$?
# Every nginx request of the test came on one connection.
if [ "$code" -eq 0 ] && ! awk '$2 >= 7 { found = 1 } END { exit !found }' "$work/access.log"; then
  echo "FAIL: nginx saw no connection carrying all requests"
  code=1
fi
[ "$code" -eq 0 ] || { cat "$work/access.log" "$work/error.log" "$work/python.log" 2>/dev/null | tail -30; }
exit $code
