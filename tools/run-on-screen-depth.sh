#!/usr/bin/env bash
# Runs a test program on a screen of another depth: its own Xvfb display, its own Wine prefix and server
# (the shared prefix's desktop is bound to the first display). Usage: run-on-screen-depth.sh bits program [args]
set -u
here=$(cd "$(dirname "$0")" && pwd)
depth=$1
shift
export CORVANE_BUILD=${CORVANE_BUILD:-$here/../build}
export CORVANE_RUN=$CORVANE_BUILD/run-depth$depth
export WINEPREFIX=$CORVANE_RUN/wineprefix
export CORVANE_SCREEN=1280x1024x$depth
unset DISPLAY
source "$here/wine-prefix.sh"
trap stop_wine_session EXIT
start_wine_session || exit 1
"$here/wine-run" "$@"
