#!/usr/bin/env bash
# At start-up the client makes itself the handler of its URL scheme: an old unquoted command is rewritten quoted.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
run() { CORVANE_TIMEOUT=60 "$here/../tools/wine-run" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
winexe="Z:$(printf '%s' "$exe" | sed 's|/|\\|g')"
key='HKCR\corvane\shell\open\command'
run reg add "$key" /ve /d "$winexe %1" /f >/dev/null
run "$exe" -QuitAfter 300 || { echo "FAIL: the client did not quit cleanly"; exit 1; }
command=$(run reg query "$key" /ve)
echo "$command"
printf '%s' "$command" | grep -qF "REG_SZ    \"$winexe\" \"%1\"" || { echo "FAIL: not registered quoted"; exit 1; }
description=$(run reg query 'HKCR\corvane' /ve)
printf '%s' "$description" | grep -qF 'REG_SZ    URL:corvane Protocol' || { echo "FAIL: no description"; exit 1; }
