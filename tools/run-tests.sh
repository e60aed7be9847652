#!/usr/bin/env bash
# Builds (through tools/setup.sh) and runs every test under Xvfb and Wine; exits non-zero on any failure.
#   tools/run-tests.sh                 everything, then each fuzz target briefly
#   tools/run-tests.sh -R '^app$'      arguments go to ctest: a subset, without the fuzz targets
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh" || exit 1
source "$top/tools/wine-prefix.sh"
trap stop_wine_session EXIT
start_wine_session || exit 1
cd "$CORVANE_BUILD/x86_64" || exit 1
ctest --output-on-failure -j "${CORVANE_TEST_JOBS:-$(nproc)}" "$@" </dev/null
tests=$?
[ $# -eq 0 ] || exit $tests
# The fuzz targets, natively and briefly; fuzz/run.sh runs them long.
"$top/fuzz/run.sh" "${CORVANE_FUZZ_SECONDS:-5}"
fuzz=$?
[ $tests -eq 0 ] && [ $fuzz -eq 0 ]
