#!/usr/bin/env bash
# The client starts, runs its event loop until its test switch quits it, and ends with exit code 0.
# On the way it ties ".cbm" and ".cpf" to itself in the throwaway prefix's registry, quoting its path.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/e2e.sh"
wine_run() { CORVANE_TIMEOUT=300 "$here/../tools/wine-run" "$@"; }
# The default value of a key under the classes root, or nothing.
reg_default() {
  wine_run reg query "HKCR\\$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^    (Default)    REG_SZ    //p'
}
expect_default() {
  local got
  got=$(reg_default "$1")
  [ "$got" = "$2" ] || fail "HKCR\\$1 holds [$got], expected [$2]"
}
for key in .cbm cbmFile .cpf cpfFile; do wine_run reg delete "HKCR\\$key" /f >/dev/null 2>&1; done

start=$(date +%s%N)
wine_run "$exe" -QuitAfter 700
code=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "exit code $code after $elapsed ms"
[ "$code" -eq 0 ] || die "expected a clean quit"
# It waited for its timer rather than ending at once.
[ "$elapsed" -ge 600 ] || die "quit before its timer"

program=$(wine_run winepath -w "$exe" | tr -d '\r')
expect_default .cbm cbmFile
expect_default cbmFile "Corvane Bookmark"
expect_default 'cbmFile\DefaultIcon' "\"$program\",0"
expect_default 'cbmFile\shell\open\command' "\"$program\" \"%l\""
expect_default .cpf cpfFile
expect_default cpfFile "Corvane Partial File"
expect_default 'cpfFile\DefaultIcon' "\"$program\",0"
expect_default 'cpfFile\shell\open\command' "\"$program\" \"%l\""

# On the next start its own association is recognised and left alone; an old unquoted command is rewritten.
wine_run reg add 'HKCR\cbmFile' /ve /d marker /f >/dev/null
wine_run reg add 'HKCR\cpfFile' /ve /d marker /f >/dev/null
wine_run reg add 'HKCR\cpfFile\shell\open\command' /ve /d "$program %l" /f >/dev/null
expect_default 'cpfFile\shell\open\command' "$program %l"
wine_run "$exe" -QuitAfter 100 || die "the second start did not quit cleanly"
expect_default cbmFile marker
expect_default cpfFile "Corvane Partial File"
expect_default 'cpfFile\shell\open\command' "\"$program\" \"%l\""
finish
