#!/usr/bin/env bash
# Builds the fuzz targets natively and runs each for a while: fuzz/run.sh [seconds per target] [target...]
# The corpus grows in build/fuzz/corpus/<target>; findings go to build/fuzz/findings/<target>. Exits non-zero when
# a target found a crash, a leak, a hang or a sanitizer report.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
out=${CORVANE_BUILD:-$top/build}/fuzz
jobs=${CORVANE_FUZZ_JOBS:-$(nproc)}

cmake -S "$top/fuzz" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null || exit 1
cmake --build "$out" >/dev/null || { cmake --build "$out"; exit 1; }
rm -rf "$out/seeds"
python3 "$top/fuzz/seeds/make-seeds.py" "$out/seeds" || exit 1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$out"/fuzz_*; do targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
fi

run_one() { # $1 = target
  local name=$1 corpus=$out/corpus/$1 findings=$out/findings/$1 log=$out/logs/$1.log
  mkdir -p "$corpus" "$findings" "$out/logs" "$out/seeds/$name"
  "$out/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$out/seeds/$name" >"$log" 2>&1
  local rc=$? runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -ao 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    printf '%-16s ok      %10s executions  %s\n' "$name" "${runs:-?}" "$cov"
  else
    printf '%-16s FAILED  %10s executions  %s  (see %s)\n' "$name" "${runs:-?}" "$cov" "$log"
    grep -a -m3 -E 'ERROR|runtime error|left over|Test unit written' "$log" | sed 's/^/    /'
  fi
  return $rc
}
export -f run_one
export out seconds

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
