# In-order waits on a program's printed log ($log). A match consumes the log up to its line, so later lines, even
# ones printed in the same burst, stay for the next wait; nothing is truncated under the writer.
expect_consumed=0

# Waits up to 10 s for a line after the consumed ones matching the pattern (grep -E).
expect() {
  local n
  for _ in $(seq 100); do
    n=$(tr -d '\r' <"$log" | tail -n +$((expect_consumed + 1)) | grep -naE -m1 -- "$1" | cut -d: -f1)
    [ -n "$n" ] && { expect_consumed=$((expect_consumed + n)); return 0; }
    sleep 0.1
  done
  fail "no line matching '$1'"
  return 1
}

# A line printed by now, consumed or not.
saw() { tr -d '\r' <"$log" | grep -aEq -- "$1" || fail "no line matching '$1'"; }
