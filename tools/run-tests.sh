#!/usr/bin/env bash
# Builds (through tools/setup.sh) and runs every test under Xvfb and Wine; exits non-zero on any failure.
#   tools/run-tests.sh                 everything, then each fuzz target briefly
#   tools/run-tests.sh -R '^app$'      arguments go to ctest: a subset, without the fuzz targets
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh" || exit 1
source "$top/tools/wine-prefix.sh"
trap stop_wine_session EXIT
# What stops the run from outside the project is said in one line, not as a failure of every test.
stop() { echo "tools/run-tests.sh: $*" >&2; exit 1; }
command -v Xvfb >/dev/null ||
  stop "no test ran: Xvfb, the virtual display the tests use, is not installed (apt-get install xvfb)"
start_wine_session || stop "no test ran: the virtual display or Wine's desktop did not start (its message above)"
cd "$CORVANE_BUILD/x86_64" || exit 1
ctest --output-on-failure -j "${CORVANE_TEST_JOBS:-$(nproc)}" "$@" </dev/null
tests=$?
if [ $tests -ne 0 ]; then
  kill -0 "$xvfb_pid" 2>/dev/null ||
    echo "tools/run-tests.sh: the virtual display was ended from outside during the run: the tests after" \
      "that failed with it" >&2
  [ "$(df -Pk "$CORVANE_BUILD" | awk 'NR == 2 { print $4 }')" -ge $((64 * 1024)) ] ||
    echo "tools/run-tests.sh: the disk of $CORVANE_BUILD is full: free some space; failures above may come from it" >&2
fi
[ $# -eq 0 ] || exit $tests
# The fuzz targets, natively and briefly; fuzz/run.sh runs them long.
"$top/fuzz/run.sh" "${CORVANE_FUZZ_SECONDS:-5}"
fuzz=$?
[ $tests -eq 0 ] && [ $fuzz -eq 0 ]
