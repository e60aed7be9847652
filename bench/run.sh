#!/usr/bin/env bash
# Runs the foundation, network and view benchmarks under Wine; build it first (tools/setup.sh).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/wine-prefix.sh"
trap stop_wine_session EXIT
start_wine_session || exit 1
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/foundation_bench.exe" "$@"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/net_bench.exe"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/tunnel_bench.exe"
CORVANE_TIMEOUT=${CORVANE_TIMEOUT:-600} "$top/tools/wine-run" "$CORVANE_BUILD/x86_64/bench/views_bench.exe"
