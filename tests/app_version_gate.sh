#!/usr/bin/env bash
# On a Windows older than NT 4 the client says so and ends with a non-zero exit code.
# Wine reports NT 3.51 to a copy of the program named in its AppDefaults; the test presses OK in the box.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
folder=app-version-gate
source "$here/support/e2e.sh"
source "$here/../tools/wine-prefix.sh"
old=$out/corvane-nt351.exe
cp "$exe" "$old"
wine_reg <<'REG'
[HKEY_CURRENT_USER\Software\Wine\AppDefaults\corvane-nt351.exe]
"Version"="nt351"
REG
start_program client "$old" -QuitAfter 200
# The refusal box, unless the program ended without one.
box_or_end() { has_window Error || not running; }
await box_or_end
has_window Error || die "no refusal box"
# Return answers OK; pressed again while the program still runs, in case the box took the first one too early.
pressed_ok() { key Return; wait_exit "$pid" 2; }
await_focus Error
await pressed_ok || die "the program did not end after OK"
echo "exit code $exit_code"
[ "$exit_code" -ne 0 ] && [ "$exit_code" -ne 124 ] || fail "expected the refusal's non-zero exit code"
finish
