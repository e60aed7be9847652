#!/usr/bin/env bash
# The client starts, runs its event loop until its test switch quits it, and ends with exit code 0.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
start=$(date +%s%N)
CORVANE_TIMEOUT=60 "$here/../tools/wine-run" "$exe" -QuitAfter 700
code=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "exit code $code after $elapsed ms"
[ "$code" -eq 0 ] || { echo "FAIL: expected a clean quit"; exit 1; }
# It waited for its timer rather than ending at once.
[ "$elapsed" -ge 600 ] || { echo "FAIL: quit before its timer"; exit 1; }
