#!/usr/bin/env bash
# Builds (through tools/setup.sh) and starts the client under Wine, on the caller's X display or else a virtual one.
# Arguments go to the client (a document path or a corvane: URL).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh" || exit 1
source "$top/tools/wine-prefix.sh"
trap stop_wine_session EXIT
start_wine_session --display || exit 1
cd "$CORVANE_BUILD/x86_64" || exit 1
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-1000000} "$top/tools/wine-run" ./corvane.exe "$@"
