#!/usr/bin/env bash
# Counts the Wine server calls of a benchmark's traced steps: runs BENCH.exe --trace under a wineserver of its own
# started with -d1, then sums the requests between the markers the benchmark sets (bench/BenchTrace.h), per step
# and per repetition, for the thread that set them (the client) and for the other threads of its process (the
# test peer). Build first (tools/setup.sh).
#   bench/trace.sh net_bench [more arguments]
# CORVANE_TRACE_KEEP=FILE keeps the whole trace there; CORVANE_BENCH_DIR names another folder of benchmarks.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: bench/trace.sh BENCH [arguments]" >&2; exit 2; }
bench=$1
shift
source "$top/tools/wine-prefix.sh"
work=$(mktemp -d)
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  [ -n "${server_pid:-}" ] && wait "$server_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$CORVANE_RUN"
start_xvfb || exit 1
make_prefix
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -f -d1 -p 2>"$work/server.trace" </dev/null >/dev/null &
server_pid=$!
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-900} "$top/tools/wine-run" "${CORVANE_BENCH_DIR:-$CORVANE_BUILD/x86_64/bench}/$bench.exe" --trace "$@"
"$WINESERVER" -k 2>/dev/null || true
wait "$server_pid" 2>/dev/null
server_pid=
python3 "$top/bench/trace_summary.py" "$work/server.trace"
[ -z "${CORVANE_TRACE_KEEP:-}" ] || mv "$work/server.trace" "$CORVANE_TRACE_KEEP"
