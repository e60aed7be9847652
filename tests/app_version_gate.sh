#!/usr/bin/env bash
# On a Windows older than NT 4 the client says so and ends with a non-zero exit code.
# Wine reports NT 3.51 to a copy of the program named in its AppDefaults; the test presses OK in the box.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/wine-env.sh"
source "$here/../tools/wine-prefix.sh"
old=$CORVANE_RUN/corvane-nt351.exe
cp "$exe" "$old"
wine_reg <<'REG'
[HKEY_CURRENT_USER\Software\Wine\AppDefaults\corvane-nt351.exe]
"Version"="nt351"
REG
CORVANE_TIMEOUT=60 "$here/../tools/wine-run" "$old" -QuitAfter 200 &
pid=$!
box=""
for _ in $(seq 100); do
  box=$(xdotool search --name '^Error$' 2>/dev/null | head -1)
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$box" ] || { echo "FAIL: no refusal box"; kill "$pid" 2>/dev/null; exit 1; }
sleep 0.5
for _ in $(seq 20); do
  kill -0 "$pid" 2>/dev/null || break
  xdotool key Return
  sleep 0.5
done
wait "$pid"
code=$?
echo "exit code $code"
[ "$code" -ne 0 ] && [ "$code" -ne 124 ] || { echo "FAIL: expected the refusal's non-zero exit code"; exit 1; }
