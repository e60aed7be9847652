# nginx on loopback for a script, with a private configuration: source after e2e.sh (or another wait_port PORT).
#   nginx_start WORK PORT   the script's own http lines (server blocks, types, logs) on stdin; sets nginx_pid and
#                           waits for the port; false when it did not start
#   nginx_stop              stops it by its pid
# Its worker runs as the user running the script, so it reads what the script wrote wherever that lies.
nginx_pid=
nginx_start() {
  local work=$1 port=$2 nginx
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  [ -x "$nginx" ] || { echo "nginx not installed (tools/setup.sh installs it)"; return 1; }
  mkdir -p "$work/tmp"
  {
    # Started by root, nginx would hand its worker to an unprivileged user, who cannot enter a checkout inside a
    # private folder such as root's home (every page a 403).
    [ "$(id -u)" -ne 0 ] || echo "user $(id -un) $(id -gn);"
    cat <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
CONF
    cat
    echo "}"
  } >"$work/nginx.conf"
  "$nginx" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' </dev/null >"$work/nginx.out" 2>&1 &
  nginx_pid=$!
  wait_port "$port" && return 0
  cat "$work/nginx.out" "$work/error.log" 2>/dev/null
  return 1
}
nginx_stop() {
  [ -n "$nginx_pid" ] || return 0
  kill "$nginx_pid" 2>/dev/null
  wait "$nginx_pid" 2>/dev/null
  nginx_pid=
}
