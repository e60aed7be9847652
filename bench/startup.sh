#!/usr/bin/env bash
# Start-up time: from launch to the main window shown, for the client and for a minimal Win32 window program,
# measured alike under the same Wine session (a window counts as shown when X reports it by its title). Prints the
# median of the warm runs of each and their ratio. Build first (tools/setup.sh).
#   bench/startup.sh [runs]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-9}
source "$top/tools/wine-prefix.sh"
trap stop_wine_session EXIT
start_wine_session || exit 1
build=$CORVANE_BUILD/x86_64

shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# Milliseconds from launch until a window with the title is mapped; the program is ended after, and the next
# launch waits until its window has gone, so that it cannot be taken for the next one's.
time_launch() { # title program...
  local title=$1; shift
  for _ in $(seq 400); do shown "$title" || break; sleep 0.025; done
  shown "$title" && { echo fail; return; }
  local start=$(date +%s%N)
  CORVANE_TIMEOUT=60 "$top/tools/wine-run" "$@" >/dev/null 2>&1 &
  local pid=$!
  local found=
  for _ in $(seq 3000); do
    shown "$title" && { found=1; break; }
    sleep 0.005
  done
  local end=$(date +%s%N)
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
  for _ in $(seq 400); do shown "$title" || break; sleep 0.025; done
  [ -n "$found" ] && echo $(((end - start) / 1000000)) || echo fail
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# One clean quit first, so that the timed starts read saved preferences as a user's do, not the first run's.
CORVANE_TIMEOUT=60 "$top/tools/wine-run" "$build/corvane.exe" -QuitAfter 3000 >/dev/null 2>&1

client=() minimal=()
for i in $(seq 0 "$runs"); do
  c=$(time_launch '^Corvane Connect$' "$build/corvane.exe" -QuitAfter 20000)
  m=$(time_launch '^Minimal Window$' "$build/bench/minimal_window.exe")
  [ -n "${CORVANE_BENCH_VERBOSE:-}" ] && echo "run $i: client $c ms, minimal $m ms" >&2
  [ "$i" = 0 ] && continue	# the first of each warms the prefix and the file cache
  client+=("$c") minimal+=("$m")
done
c=$(printf '%s\n' "${client[@]}" | grep -v fail | median)
m=$(printf '%s\n' "${minimal[@]}" | grep -v fail | median)
echo "start-up to the main window: client ${c} ms, minimal window program ${m} ms (medians of $runs warm runs); ratio $(awk -v a="$c" -v b="$m" 'BEGIN { printf "%.2f", a / b }')"
