#!/usr/bin/env bash
# Runs the README's test command several times in a row on a loaded machine and prints each run's result and wall
# time; the load is stopped at the end, however the script ends.
#   tools/load-test.sh [-n RUNS] [--fuzz | --no-load] [-- ARGUMENTS FOR tools/run-tests.sh]
#     (default)   a busy loop on every core
#     --fuzz      the fuzz targets instead, one a core, restarted until the runs end (fuzz/run.sh 600)
#     --no-load   no load of our own, for the runs to compare with
# Each run's output is kept in build/load-test/run-N.log.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=5 load=busy
while [ $# -gt 0 ]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    --fuzz) load=fuzz; shift ;;
    --no-load) load=none; shift ;;
    --) shift; break ;;
    *) echo "usage: $0 [-n RUNS] [--fuzz | --no-load] [-- run-tests arguments]" >&2; exit 2 ;;
  esac
done
logs=${CORVANE_BUILD:-$top/build}/load-test
mkdir -p "$logs"
load_pids=()

start_load() {
  local i
  case $load in
    busy)
      for i in $(seq "$(nproc)"); do
        bash -c 'while :; do :; done' &
        load_pids+=($!)
      done ;;
    fuzz)
      # In a process group of its own, stopped whole; its own build folder, which the test runs' brief fuzzing
      # does not share.
      setsid bash -c 'while CORVANE_BUILD="$1" "$2/fuzz/run.sh" 600 >/dev/null; do :; done' _ "$logs/fuzz-build" \
        "$top" &
      load_pids+=(-$!) ;;
  esac
}

stop_load() {
  local p
  for p in "${load_pids[@]}"; do kill -TERM -- "$p" 2>/dev/null; done
  wait 2>/dev/null
  load_pids=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM

# The tests that failed in a run's log, from ctest's summary, and whether the fuzz step failed.
failed_tests() {
  sed -n '/The following tests FAILED/,/^Errors while running/p' "$1" | sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+).*/\1/p' |
    paste -sd' '
  grep -qE '^[a-z_]+ +FAILED ' "$1" && echo "(a fuzz target failed)"
}

start_load
[ "$load" = none ] || sleep 5	# the load is running before the first run starts
echo "load: $load on $(nproc) cores; $runs runs of tools/run-tests.sh $*"
passed=0
for n in $(seq "$runs"); do
  log=$logs/run-$n.log
  start=$(date +%s)
  "$top/tools/run-tests.sh" "$@" >"$log" 2>&1
  code=$?
  seconds=$(($(date +%s) - start))
  summary=$(grep -aE '^[0-9]+% tests passed' "$log" | tail -1)
  if [ $code -eq 0 ]; then
    passed=$((passed + 1))
    printf 'run %d: PASS  %dm%02ds  %s\n' "$n" $((seconds / 60)) $((seconds % 60)) "$summary"
  else
    printf 'run %d: FAIL  %dm%02ds  %s  failed: %s  (%s)\n' "$n" $((seconds / 60)) $((seconds % 60)) "$summary" \
      "$(failed_tests "$log" | paste -sd' ')" "$log"
  fi
done
echo "$passed of $runs runs passed"
[ "$passed" -eq "$runs" ]
