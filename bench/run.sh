#!/usr/bin/env bash
# Runs every benchmark bench/ builds under Wine, then the start-up one; build first (tools/setup.sh).
# `bench/run.sh image` runs only the image benchmark; likewise banners, transfers, net, tunnel and login (their
# further arguments go to that benchmark, e.g. `bench/run.sh net --trips`). Any other arguments go to
# foundation_bench in the whole run.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/wine-prefix.sh"

# The image benchmark's JPEG files are also decoded natively, by Debian's libjpeg-turbo with its SIMD code, just
# before our run: a second reference beside the same library built for Windows, with new memory for each picture
# as ours has, and with memory kept from round to round (the library's own speed).
image_part() {
  local work=$image_work image_bench=$CORVANE_BUILD/x86_64/bench/image_bench.exe status
  if clang++ -O2 -std=c++17 "$top/bench/native/jpeg_native.cpp" -ljpeg -o "$work/jpeg_native" &&
    CORVANE_TIMEOUT=60 "$top/tools/wine-run" "$image_bench" --jpeg-files "$(winepath_of "$work")" &&
    { "$work/jpeg_native" 15 "$work/baseline.jpg" "$work/progressive.jpg" &&
      "$work/jpeg_native" --warm 15 "$work/baseline.jpg" "$work/progressive.jpg"; } >"$work/native.txt"
  then
    CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$image_bench" --native "$(winepath_of "$work")"
  else
    echo "image benchmark: the native reference failed; without it:"
    CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$image_bench"
  fi
  status=$?
  rm -rf "$work"
  return $status
}

# The HTTP benchmark GETs a 64 MiB file from nginx on loopback, with the tests' private configuration, stopped by
# its pid; the banners benchmark shows a page banner from it.
port_open() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 0.5)" 2>/dev/null; }
wait_port() { # port: true once it answers, false after a minute
  local deadline=$((SECONDS + 60))
  until port_open "$1"; do [ $SECONDS -lt $deadline ] || return 1; sleep 0.1; done
}
source "$top/tests/support/nginx.sh"
start_http_nginx() {
  http_work=$(mktemp -d)
  mkdir -p "$http_work/www/cgi-bin/network" "$http_work/www/img"
  head -c $((64 * 1024 * 1024)) /dev/urandom >"$http_work/www/big.bin"
  cp "$top/resources/banners/banner.jpg" "$http_work/www/img/banner.jpg"
  printf '<a href="http://127.0.0.1:1/" nocache><img src="/img/banner.jpg"></a>' \
    >"$http_work/www/cgi-bin/network/nocache.html"
  printf '<img src="/img/banner.jpg">' >"$http_work/www/cgi-bin/network/cached.html"
  http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  trap 'nginx_stop; rm -rf "$http_work" "$image_work"; stop_wine_session' EXIT
  nginx_start "$http_work" "$http_port" <<CONF || echo "the HTTP and banners benchmarks: nginx did not start"
  access_log off;
  sendfile on;
  server { listen 127.0.0.1:$http_port; root $http_work/www; }
CONF
}
banners_part() {
  CORVANE_HTTP_NGINX_PORT=$http_port CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} \
    "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/banners_bench.exe"
}
# One benchmark with its arguments, under the usual watchdog.
bench_part() {
  local name=$1
  shift
  CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/$name.exe" "$@"
}
transfers_part() {
  CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-1800} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/transfers_bench.exe"
}
image_work=$(mktemp -d)
trap 'rm -rf "$image_work"; stop_wine_session' EXIT
start_wine_session || exit 1
case "${1:-}" in
  image) image_part; exit ;;
  transfers) transfers_part; exit ;;
  banners) start_http_nginx; banners_part; exit ;;
  net | tunnel | login) name=$1; shift; bench_part "${name}_bench" "$@"; exit ;;
esac
bench_part foundation_bench "$@"
bench_part net_bench
bench_part tunnel_bench
bench_part views_bench
bench_part edittext_bench
image_part
bench_part trees_bench
bench_part login_bench
bench_part outline_bench
bench_part lists_bench
bench_part servers_bench
bench_part news_bench
bench_part chat_bench
bench_part files_bench
transfers_part
start_http_nginx
CORVANE_HTTP_NGINX_PORT=$http_port CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} \
  "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/http_bench.exe"
banners_part
nginx_stop; rm -rf "$http_work"; stop_wine_session
trap - EXIT
# The start-up benchmark runs its own session: it times whole program launches.
"$top/bench/startup.sh"
