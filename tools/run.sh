#!/usr/bin/env bash
# Builds (through tools/setup.sh) and starts the client under Wine, on the caller's X display or else a virtual one.
# On a virtual display nobody sees the client, so once its main window is up a screenshot is saved and its path
# printed. Arguments go to the client (a document path or a corvane: URL).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh" || exit 1
source "$top/tools/wine-prefix.sh"
trap stop_wine_session EXIT
# What stops the client from outside the project is said in one line, not as Wine's errors.
stop() { echo "tools/run.sh: $*" >&2; exit 1; }
if [ -n "${DISPLAY:-}" ]; then
  xwininfo -root >/dev/null 2>&1 ||
    stop "the X display $DISPLAY cannot be opened: start its X server, or run on a virtual display:" \
      "env -u DISPLAY tools/run.sh"
else
  command -v Xvfb >/dev/null ||
    stop "there is no X display, and Xvfb, the virtual one, is not installed (apt-get install xvfb)"
fi
start_wine_session --display || stop "the display or Wine's desktop did not start (its message above)"
cd "$CORVANE_BUILD/x86_64" || exit 1
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-1000000} "$top/tools/wine-run" ./corvane.exe "$@" &
client=$!
if [ -n "${xvfb_pid:-}" ]; then
  shot=$CORVANE_BUILD/x86_64/corvane-screenshot.png
  if timeout 60 xdotool search --sync --name '^Corvane Connect$' >/dev/null 2>&1; then
    sleep 1
    import -window root "$shot" && echo "The client runs on a virtual display; its screen: $shot"
  else
    echo "The client's main window did not appear within 60 seconds." >&2
  fi
fi
wait $client
