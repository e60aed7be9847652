#!/usr/bin/env bash
# At start-up the client makes itself the handler of its URL scheme: an old unquoted command is rewritten quoted.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/support/e2e.sh"
run() { CORVANE_TIMEOUT=300 "$here/../tools/wine-run" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
winexe="Z:$(printf '%s' "$exe" | sed 's|/|\\|g')"
key='HKCR\corvane\shell\open\command'
run reg add "$key" /ve /d "$winexe %1" /f >/dev/null
run "$exe" -QuitAfter 300 || die "the client did not quit cleanly"
command=$(run reg query "$key" /ve)
echo "$command"
printf '%s' "$command" | grep -qF "REG_SZ    \"$winexe\" \"%1\"" || fail "not registered quoted"
description=$(run reg query 'HKCR\corvane' /ve)
printf '%s' "$description" | grep -qF 'REG_SZ    URL:corvane Protocol' || fail "no description"
finish
