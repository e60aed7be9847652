#!/usr/bin/env bash
# Runs the page banner tests that fetch from nginx: a private configuration on loopback, started and stopped here
# by pid. It serves the images made here, redirect chains and a loop, and a body slower than any fetch may take;
# the test program writes the pages. text/html goes out without a charset; the access log gives each request's
# status, the Last-Modified sent and the If-Modified-Since received.
#   app_banner_pages.sh APP_TESTS
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/e2e.sh"
source "$here/support/nginx.sh"
work=$(mktemp -d)
www=$work/www
mkdir -p "$www/img" "$www/cgi-bin/network" "$www/slow"
im=convert-im6.q16
$im -size 200x60 xc:'#20C040' "$www/img/green.jpg"
cp "$www/img/green.jpg" "$www/img/cached.jpg"
$im -size 120x40 xc:'#2040C0' "$www/img/blue.gif"
$im -size 100x50 xc:'#C02020' BMP3:"$www/img/red.bmp"
# A minute's body at the rate below, its timing comment at the very end.
{ printf '<html>'; head -c 6000 /dev/zero | tr '\0' ' '
  printf '<!-- CVBANNERTIME APP="99" --><img src="/img/green.jpg"></html>'; } >"$www/slow/page.html"
port=$(free_port)
at_exit() { nginx_stop; rm -rf "$work"; }
nginx_start "$work" "$port" <<CONF || { echo "FAIL: nginx did not start"; exit 1; }
  log_format banners '\$status \$request_method \$uri \$sent_http_last_modified|\$http_if_modified_since';
  access_log $work/access.log banners;
  types { text/html html cgi; image/jpeg jpg; image/gif gif; image/bmp bmp; }
  default_type text/html;
  charset off;
  sendfile off;
  server {
    listen 127.0.0.1:$port;
    root $www;
    location = /r/1 { return 302 /r/2; }
    location = /r/2 { return 302 /r/3; }
    location = /r/3 { return 302 /img/green.jpg; }
    location = /loop { return 302 /loop; }
    location /slow/ { limit_rate 100; }
  }
CONF
winpath() { printf 'Z:%s' "${1//\//\\}"; }
CORVANE_BANNER_NGINX_PORT=$port CORVANE_BANNER_NGINX_WWW=$(winpath "$www") \
  CORVANE_BANNER_NGINX_LOG=$(winpath "$work/access.log") run_program "$exe" --gtest_filter='BannerNginx.*'
code=$?
[ "$code" -eq 0 ] || { cat "$work/access.log" "$work/error.log" 2>/dev/null | tail -40; }
exit $code
