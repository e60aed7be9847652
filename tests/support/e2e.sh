# The helpers every end-to-end script sources: programs, printed lines, windows, input, screenshots and colour
# counts, and waits. A script may set `name` (for its messages) and `folder` (its own under the run's folder,
# emptied here and then $out; both default to the script's name) first.
#
# Coordinates: every x y given to these helpers is relative to the origin ox, oy, which starts at the screen's
# top-left; a script moves it onto the window it drives (`origin_at`, or ox=... oy=...).
# Waits: every wait looks at its condition until it holds or its watchdog (e2e_patience seconds) fires; none
# sleeps a fixed time and then looks once. Only the checks that something does not happen watch for a while.
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-env.sh"
e2e_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# No client of a test asks the built-in banner hosts for anything: a script that serves banners sets its own.
export CORVANE_BANNER_PAGES=${CORVANE_BANNER_PAGES:-none} CORVANE_COMMUNITY_BANNER=${CORVANE_COMMUNITY_BANNER:-none}
# OCR in one thread: its thread pool spins for minutes on a loaded machine.
export OMP_THREAD_LIMIT=1
name=${name:-$(basename "$0" .sh)}
out=$CORVANE_RUN/${folder:-$name}
rm -rf "$out" && mkdir -p "$out"
# Minutes: a loaded machine can take that long to start Wine and show a window, and a watchdog costs time only
# when something is wrong.
e2e_patience=${CORVANE_E2E_PATIENCE:-300}
# A program's time limit: a watchdog against a hang, below the test's own (CORVANE_TEST_TIMEOUT, tests/CMakeLists.txt)
# so that the script still reports; a loaded machine runs a script many times slower.
e2e_program_limit=${CORVANE_PROGRAM_LIMIT:-1500}
failures=0
ox=0 oy=0
log=""
pid=""
e2e_pids=()
e2e_logs=()
declare -A e2e_seen	# per log and kind of line: the number of the last line consumed
e2e_quiet=0 e2e_missed=0

# ---- Results ----

fail() {
  if [ "$e2e_quiet" -ne 0 ]; then
    e2e_missed=$((e2e_missed + 1))
    return 1
  fi
  echo "FAIL ($name): $*"
  failures=$((failures + 1))
  e2e_failure_scene
  return 1
}

# What the screen held at a failure: a screenshot beside the script's others, and the shown windows with their
# places and the one holding the X focus, so a failure seen once on a loaded machine can be read afterwards.
e2e_failure_scene() {
  local shot=$out/failure-$failures.png id focus
  import -window root "$shot" 2>/dev/null && echo "  screen: $shot"
  focus=$(command xdotool getwindowfocus -f 2>/dev/null)
  echo "  X focus: ${focus:-none} '$(command xdotool getwindowname "$focus" 2>/dev/null)'"
  e2e_wine_server_state
  for id in $(command xdotool search --onlyvisible --name '.' 2>/dev/null); do
    echo "  window $id '$(command xdotool getwindowname "$id" 2>/dev/null)'" \
      "$(xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x, y, w, h}')"
  done
}

# A Wine server that went away mid-run takes the desktop with it and fails the programs that talk to it: say so, since
# the screen then shows nothing and the script only sees lines that never come.
e2e_wine_server_state() {
  local server f socket
  server=server-$(stat -c %D "$WINEPREFIX" 2>/dev/null)-$(printf %x "$(stat -c %i "$WINEPREFIX" 2>/dev/null)")
  # Debian's Wine keeps the server's folder in a temporary folder of its own; upstream's is /tmp/.wine-UID.
  for socket in /tmp/.wine-"$(id -u)"/"$server"/socket /tmp/wine-*/"$server"/socket; do
    [ -S "$socket" ] && break
  done
  [ -S "$socket" ] || echo "  the run's Wine server is gone: no socket in a folder $server"
  for f in "$out"/*-stderr.txt; do
    grep -aq "wine client error" "$f" 2>/dev/null &&
      echo "  the Wine server went away under $(basename "$f" -stderr.txt): $(grep -a -m1 'wine client error' "$f")"
  done
}

# A failure after which the script cannot go on.
die() {
  fail "$@"
  exit 1
}

# The end of a script: the programs' output when anything failed, one summary line, and the status.
finish() {
  stop_programs
  local f
  if [ "$failures" -ne 0 ]; then
    for f in "${e2e_logs[@]}"; do
      [ -s "$f" ] || continue
      echo "--- $f (its last 200 lines):"
      tr -d '\r' <"$f" | tail -200
    done
    echo "$name: $failures failure(s)"
    exit 1
  fi
  echo "PASS ($name)"
  exit 0
}

# ---- Waits ----

# True once the command succeeds, false when the seconds run out first.
poll() { # seconds command [arguments]
  local deadline=$((SECONDS + $1))
  shift
  while :; do
    "$@" && return 0
    [ $SECONDS -ge $deadline ] && break
    sleep 0.1
  done
  "$@"
}

# The same under the usual watchdog.
await() { poll "$e2e_patience" "$@"; }

# True when the command fails: for waits on something going away.
not() { ! "$@"; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port_open() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 0.5)" 2>/dev/null; }
wait_port() { poll "${2:-$e2e_patience}" port_open "$1"; }

# ---- Programs ----

# Runs a Windows program in the foreground under the program time limit.
run_program() { CORVANE_TIMEOUT=$e2e_program_limit "$e2e_support/../../tools/wine-run" "$@"; }

# Starts a Windows program in the background; its printed lines go to $out/LOG.txt, which becomes $log, and its
# process id to $pid.
start_program() { # log program [arguments]
  local logname=$1
  shift
  log=$out/$logname.txt
  : >"$log"
  local k
  for k in "${!e2e_seen[@]}"; do [[ $k == "$log|"* ]] && unset "e2e_seen[$k]"; done
  CORVANE_TIMEOUT=$e2e_program_limit "$e2e_support/../../tools/wine-run" "$@" >"$log" \
    2>"$out/$logname-stderr.txt" </dev/null &
  pid=$!
  e2e_pids+=("$pid")
  [[ " ${e2e_logs[*]} " == *" $log "* ]] || e2e_logs+=("$log" "$out/$logname-stderr.txt")
}

running() { kill -0 "${1:-$pid}" 2>/dev/null; }

# Runs the command while the program is held still (stopped), so that what it shows cannot change during a look
# that a loaded machine makes slow; the command's status, false when there is no program to hold.
held_still() { # command [arguments]
  local p rc
  p=$(pgrep -P "$pid" | head -1)	# the Windows program itself, under wine-run's time limit
  [ -n "$p" ] || return 1
  kill -STOP "$p" || return 1
  "$@"
  rc=$?
  kill -CONT "$p"
  return $rc
}

# Waits for a program to end by itself and leaves its exit status in $exit_code; false when it did not end.
wait_exit() { # [pid [seconds]]
  local p=${1:-$pid}
  exit_code=""
  poll "${2:-$e2e_patience}" not running "$p" || return 1
  wait "$p" 2>/dev/null
  exit_code=$?
  return 0
}

stop_program() { # [pid]
  local p=${1:-$pid}
  [ -n "$p" ] || return 0
  kill "$p" 2>/dev/null
  wait "$p" 2>/dev/null
  [ "$p" = "$pid" ] && pid=""
  return 0
}

stop_programs() {
  local p
  for p in "${e2e_pids[@]}"; do stop_program "$p"; done
  e2e_pids=()
}

# After a script that gave input nothing is left held down, and the pointer waits in a corner away from the
# windows of the tests that follow; the script's own at_exit runs first.
e2e_cleanup() {
  declare -F at_exit >/dev/null && at_exit
  if [ -n "${e2e_input:-}" ]; then
    xdotool mouseup 1 keyup shift keyup alt keyup ctrl 2>/dev/null
    xdotool mousemove 1279 1023 2>/dev/null
  fi
  stop_programs
}
trap e2e_cleanup EXIT

# ---- Printed lines (of $log; the programs end them with CR LF) ----

lines() { tr -d '\r' <"$log"; }

# A pattern's kind is its first word: lines of one kind are waited for in order.
e2e_kind() {
  local p=${1#^}
  [[ $p =~ ^([A-Za-z0-9_]+) ]] && echo "${BASH_REMATCH[1]}"
}

# The next unconsumed line of a kind, as "NUMBER TEXT"; empty when there is none yet.
next_line() { # kind
  awk -v from="${e2e_seen[$log|$1]:-0}" -v kind="$1" \
    '{ sub(/\r$/, ""); split($0, w, /[^A-Za-z0-9_]/) } NR > from && w[1] == kind { print NR, $0; exit }' "$log"
}

has_next_line() { [ -n "$(next_line "$1")" ]; }

# The next line of the pattern's kind must come and match (grep -E syntax).
expect() { # pattern [seconds]
  local kind found
  kind=$(e2e_kind "$1")
  if ! poll "${2:-$e2e_patience}" has_next_line "$kind"; then
    fail "no '$kind' line within ${2:-$e2e_patience} s, expected '$1'"
    return 1
  fi
  found=$(next_line "$kind")
  e2e_seen[$log|$kind]=${found%% *}
  grep -aqE -- "$1" <<<"${found#* }" && return 0
  fail "expected '$1', got '${found#* }'"
}

# The number of the first later line of the kind that matches, or nothing.
matching_line() { # kind pattern
  local candidates n
  candidates=$(awk -v from="${e2e_seen[$log|$1]:-0}" -v kind="$1" \
    '{ sub(/\r$/, ""); split($0, w, /[^A-Za-z0-9_]/) } NR > from && w[1] == kind { print NR "\t" $0 }' "$log")
  n=$(cut -f2- <<<"$candidates" | grep -naE -m1 -- "$2" | cut -d: -f1)
  [ -n "$n" ] && sed -n "${n}p" <<<"$candidates" | cut -f1
}
has_matching_line() { [ -n "$(matching_line "$1" "$2")" ]; }

# The first later line of the pattern's kind that matches: states printed on the way are passed over.
await_line() { # pattern [seconds]
  local kind
  kind=$(e2e_kind "$1")
  if poll "${2:-$e2e_patience}" has_matching_line "$kind" "$1"; then
    e2e_seen[$log|$kind]=$(matching_line "$kind" "$1")
    return 0
  fi
  fail "no line matching '$1' within ${2:-$e2e_patience} s; the last of its kind: '$(last_line "$kind")'"
}

# No further line of the kind comes within the seconds (1).
expect_none() { # kind [seconds]
  sleep "${2:-1}"
  local found
  found=$(next_line "$1")
  [ -z "$found" ] && return 0
  e2e_seen[$log|$1]=${found%% *}
  fail "unexpected '${found#* }'"
}

# Marks every line of the kind printed so far as consumed.
skip() { e2e_seen[$log|$1]=$(wc -l <"$log"); }

# Some line printed so far matches: a check of what must have come by now, and a wait.
printed() { lines | grep -aqE -- "$1"; }
saw() { printed "$1" || fail "no line matching '$1'"; }
await_printed() { # pattern [seconds]
  poll "${2:-$e2e_patience}" printed "$1" && return 0
  fail "no line matching '$1' within ${2:-$e2e_patience} s"
}

# The last line starting with the text, and a wait for it to match: passing states may be merged.
last_line() { lines | grep -a -- "^$1" | tail -1; }
last_matches() { last_line "$1" | grep -aqE -- "$2"; }
await_last() { # text pattern [seconds]
  poll "${3:-$e2e_patience}" last_matches "$1" "$2" && return 0
  fail "the last '$1' line is '$(last_line "$1")', not matching '$2'"
}

# A key's value in a line of "key=value" words.
value() { sed -nE "s/(^|.* )$1=([^ ]*).*/\2/p" <<<"$2"; }

# ---- Windows (by the whole title, a pattern; only shown windows count) ----

# A window that closes while the search looks at it ends the search with an X error: it is searched again.
window_ids() { # title
  local ids n errors=$out/.search-errors.$BASHPID
  for n in 1 2 3 4 5; do
    ids=$(command xdotool search --onlyvisible --name "^($1)\$" 2>"$errors")
    [ -n "$ids" ] || ! grep -q 'X Error' "$errors" && break
  done
  rm -f "$errors"
  [ -n "$ids" ] && echo "$ids"
}
window_count() { window_ids "$1" | grep -c .; }
has_window() { [ -n "$(window_ids "$1")" ]; }
has_title() { xdotool search --name "^($1)\$" >/dev/null 2>&1; }	# a window of the title, shown or hidden

await_window() { # title [seconds]
  poll "${2:-$e2e_patience}" has_window "$1" && return 0
  fail "no window '$1' within ${2:-$e2e_patience} s"
}
await_no_window() { # title [seconds]
  poll "${2:-$e2e_patience}" not has_window "$1" && return 0
  fail "the window '$1' is still there after ${2:-$e2e_patience} s"
}

# The frame of the first such window on the screen: "x y width height" (xwininfo's: xdotool's position is off
# under Wine).
window_frame() { # title
  local id
  id=$(window_ids "$1" | head -1)
  [ -n "$id" ] || return 1
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /^ *Width/ {w = $2} /^ *Height/ {h = $2} END {print x, y, w, h}'
}

# Moves the origin onto the window's frame (and by dx, dy into it).
origin_at() { # title [dx dy]
  local f
  f=($(window_frame "$1")) || { fail "no window '$1'"; return 1; }
  ox=$((f[0] + ${2:-0})) oy=$((f[1] + ${3:-0}))
}

# Without a window manager only a click activates a window: on its title bar. Activation moves the X focus
# onto the window, which is waited for.
has_focus() {
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null) && window_ids "$1" | grep -qx "$focus"
}
# Under load Wine can ask for the X focus with a time stamp older than the focus's last change (its fall back to
# the desktop when the window holding it closed): the X server ignores such a request, and the focus stays on the
# desktop while the window is the active one for Windows. Only then is the X focus given by hand.
focus_on_desktop() {
  local focus
  focus=$(command xdotool getwindowfocus -f 2>/dev/null) &&
    command xdotool getwindowname "$focus" 2>/dev/null | grep -q ' - Wine desktop$'
}
focus_from_desktop() { # title
  focus_on_desktop || return 1
  echo "$(basename "$0"): the X focus stayed on the desktop; given to '$1' by hand" >&2
  xdotool windowfocus "$(window_ids "$1" | head -1)" 2>/dev/null
}
await_focus() { # title
  poll 5 has_focus "$1" && return 0
  focus_from_desktop "$1"
  await has_focus "$1" && return 0
  fail "the window '$1' has not got the focus"
}
# A click that a modal loop (the splash's) refused is given again, seconds apart so that two never make a double
# click.
activate() { # title
  local f deadline=$((SECONDS + e2e_patience))
  while :; do
    if f=($(window_frame "$1")); then
      xdotool mousemove $((f[0] + 60)) $((f[1] + 10)) click 1
      poll 5 has_focus "$1" && return 0
      # A click on the window Windows already holds active asks for no focus again.
      focus_from_desktop "$1" && poll 5 has_focus "$1" && return 0
    else
      sleep 0.1
    fi
    [ $SECONDS -ge $deadline ] && break
  done
  has_window "$1" || { fail "no window '$1' to activate"; return 1; }
  fail "the window '$1' did not become active"
}

# ---- Input (origin-relative) ----

e2e_input=""
xdotool() { e2e_input=1; command xdotool "$@"; }	# input given: the clean-up resets it
move() { xdotool mousemove $((ox + $1)) $((oy + $2)); }
click() { xdotool mousemove $((ox + $1)) $((oy + $2)) click "${3:-1}"; }
clicks() { xdotool mousemove $((ox + $1)) $((oy + $2)) click --repeat "$3" --delay 60 1; }	# x y count
press() { xdotool mousemove $((ox + $1)) $((oy + $2)) mousedown 1; }
release() { xdotool mouseup 1; }
key() { xdotool key --delay 60 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }

# Pressed, moved there in steps (so the program sees a drag) and released. The button is released by a watchdog
# when the drag hangs, and the test fails.
drag() { # x1 y1 x2 y2 [steps]
  local steps=${5:-8} i
  rm -f "$out/.drag-watchdog"
  # Its sleep goes with it, and it holds none of the script's output open: a sleep left behind kept the test's
  # output open, so the test ended only when the sleep did.
  (
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep "$e2e_patience" &
    nap=$!
    wait "$nap" && xdotool mouseup 1 && touch "$out/.drag-watchdog"
  ) >/dev/null 2>&1 &
  local watchdog=$!
  press "$1" "$2"
  sleep 0.3
  for i in $(seq "$steps"); do
    move $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps))
    sleep 0.1
  done
  sleep 0.3
  release
  kill "$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
  [ -e "$out/.drag-watchdog" ] && fail "a drag hung; the watchdog released the button"
  return 0
}

# ---- Screens ----

# The whole screen now, as $out/NAME.png.
snap() { import -window root "$out/$1.png"; }

# The whole screen once it has settled: two captures in a row alike.
shot() { # name
  local a=$out/.shot-a.ppm b=$out/.shot-b.ppm deadline=$((SECONDS + e2e_patience))
  import -window root "$a"
  while :; do
    import -window root "$b"
    cmp -s "$a" "$b" && break
    [ $SECONDS -ge $deadline ] && break
    mv "$b" "$a"
  done
  convert "$b" "$out/$1.png"
  rm -f "$a" "$b"
}

# Shots until the check passes on one of them, or the watchdog fires: a screen is drawn some time after the
# state that asks for it. The check (a command, usually a function of checks on shot NAME) then runs once more
# on the last shot, and its failures count.
shows() { # name check [arguments]
  local shotname=$1 deadline=$((SECONDS + e2e_patience))
  shift
  while :; do
    shot "$shotname"
    e2e_missed=0 e2e_quiet=1
    "$@"
    e2e_quiet=0
    [ "$e2e_missed" -eq 0 ] && return 0
    [ $SECONDS -ge $deadline ] && break
    sleep 0.2
  done
  "$@"
  return 1
}

# A pixel's colour as RRGGBB.
pixel() { # name x y
  convert "$out/$1.png" -crop "1x1+$((ox + $2))+$((oy + $3))" +repage txt:- | awk 'NR == 2 { print substr($3, 2, 6) }'
}
expect_pixel() { # name x y RRGGBB
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$1: pixel ($2, $3) is $got, expected $4"
}

# The number of pixels of the colour in the rectangle.
count_color() { # name x y width height RRGGBB
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -format %c histogram:info:- |
    awk -v c="#$6" '{ for (i = 2; i <= NF; i++) if ($i == c) n += $1 + 0 } END { print n + 0 }'
}
expect_count() { # name x y width height RRGGBB comparison (e.g. "-eq 0", "-gt 20")
  local n
  n=$(count_color "$1" "$2" "$3" "$4" "$5" "$6")
  [ "$n" $7 ] || fail "$1: $n pixels of $6 in ($2, $3, $4 x $5), expected $7"
}

# Each pixel of an origin-relative column of the shot, as "y RRGGBB" lines.
column_colors() { # shot x y0 y1
  convert "$out/$1.png" -crop "1x$(($4 - $3 + 1))+$((ox + $2))+$((oy + $3))" +repage txt:- |
    sed -nE "s/^[0-9]+,([0-9]+):.*#([0-9A-F]{6}).*/\\1 \\2/p" | awk -v y0="$3" '{ print $1 + y0, $2 }'
}
# The box of the pixels not of the background in a rectangle: "left top right bottom", or "none".
ink_box() { # shot x y width height [background]
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage txt:- |
    sed -nE "s/^([0-9]+),([0-9]+):.*#([0-9A-F]{6}).*/\\1 \\2 \\3/p" |
    awk -v bg="${6:-FFFFFF}" -v x0="$2" -v y0="$3" '$3 != bg {
        x = $1 + x0; y = $2 + y0
        if (!n++) { l = r = x; t = b = y }
        if (x < l) l = x; if (x > r) r = x; if (y < t) t = y; if (y > b) b = y
      } END { if (n) print l, t, r, b; else print "none" }'
}

# ---- The client ----

# The about splash is the client's one tall window without a title.
splash_shown() {
  local id
  for id in $(xdotool search --onlyvisible --classname '^corvane\.exe$' 2>/dev/null); do
    [ -z "$(xdotool getwindowname "$id" 2>/dev/null)" ] &&
      [ "$(xwininfo -id "$id" 2>/dev/null | awk '/Height/ { print $2 }')" -gt 300 ] 2>/dev/null && return 0
  done
  return 1
}

# Ctrl+K until the Connect window shows: while the about splash's modal loop runs, the client refuses it.
open_connect() {
  local deadline=$((SECONDS + e2e_patience))
  while :; do
    key ctrl+k
    poll 3 has_window Connect && { await_focus Connect; return; }
    [ $SECONDS -ge $deadline ] && break
  done
  fail "Ctrl+K opened no Connect window"
}
