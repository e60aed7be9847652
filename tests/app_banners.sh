#!/usr/bin/env bash
# Banners end to end, through real input, against nginx on loopback with a private configuration: the built-in
# banner at start; Next Ad fetching a slow page (the button disabled meanwhile, enabled after) whose image shows
# centred in a window 400 wide; a wide image in a window 504 wide with a scroll bar; clicks on a link of resolve
# level 0 (opened as it is) and 3 (opened after three redirects), both seen by a recorder registered in the prefix
# for http, mailto and corvane; a file: link that opens nothing; a mailto: link (the recorder gets it); a corvane:
# link (the Connect window filled in, the recorder gets nothing); the update page's box, Cancel (nothing written)
# and, at another start, OK (the fixture data file's archive unpacked beside a copied program, its program started,
# the client gone).
# Then against the peer's console server: an agreement whose image is fetched from a page, put up as the server's
# banner on Agree; the session's end, which takes it down and fetches the rotation's page; a server's JPEG banner
# over the transfer port, back at the fourth turn; a server's banner page whose update marker asks nothing.
#   app_banners.sh CLIENT LAUNCH_HELPER PEER
set -u
client_exe=$1
helper_exe=$2
peer_exe=$3
here=$(cd "$(dirname "$0")" && pwd)
folder=app-banners
source "$here/support/e2e.sh"
source "$here/peer/peer-session.sh"
source "$here/support/nginx.sh"
im=convert-im6.q16
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# ---- nginx: the pages, chained by their refreshes; images of exact colours; redirects ----
work=$out/nginx
www=$work/www
mkdir -p "$www/img" "$www/cgi-bin/network"
readonly kGreen=20C040 kBlue=2040C0 kRed=C02020
$im -size 200x60 "xc:#$kGreen" BMP3:"$www/img/green.bmp"
$im -size 600x60 "xc:#$kBlue" -fill "#$kRed" -draw 'rectangle 0,0 9,59' "$www/img/wide.gif"
port=$(free_port)
site=http://127.0.0.1:$port
pages=$site/cgi-bin/network
page() { # name body
  printf '<html>%s</html>' "$2" >"$www/cgi-bin/network/$1"
}
refresh() { printf '<META HTTP-EQUIV="Refresh" CONTENT="0; URL=%s">' "$pages/$1"; }
# The first page comes slowly: about seven seconds at the rate below.
page slow.html "$(refresh wide.html)<a href=\"$site/landing0\"><img src=\"/img/green.bmp\" alt=\"Green\"></a>$(
  head -c 3500 /dev/zero | tr '\0' ' ')"
page wide.html "$(refresh file.html)<a href=\"$site/r/1\" resolvelevel=\"3\"><img src=\"/img/wide.gif\"></a>"
page file.html "$(refresh mail.html)<a href=\"file:///C:/windows/win.ini\"><img src=\"/img/green.bmp\"></a>"
page mail.html "$(refresh link.html)<a href=\"mailto:ads@banners.test\"><img src=\"/img/green.bmp\"></a>"
readonly kLinkPort=5599
page link.html "$(refresh update.html)<a href=\"corvane://visitor@127.0.0.1:$kLinkPort/Files\"><img src=\"/img/green.bmp\"></a>"
page update.html "<UPDATE_CORVANE_VERSION><img src=\"/img/green.bmp\">"
nginx_start "$work" "$port" <<CONF || die "nginx did not start"
  log_format banners '\$status \$request_method \$uri';
  access_log $work/access.log banners;
  types { text/html html; image/gif gif; image/bmp bmp; }
  charset off;
  sendfile off;
  server {
    listen 127.0.0.1:$port;
    root $www;
    location = /cgi-bin/network/slow.html { limit_rate 500; }
    location = /r/1 { return 302 /r/2; }
    location = /r/2 { return 302 /r/3; }
    location = /r/3 { return 302 /landing3; }
    location /landing { return 200 "landed"; }
  }
CONF

# ---- The launch recorder: the prefix's http, mailto and corvane handlers are, for this script, a program that
# writes what it got ----
recorder=$out/recorder
mkdir -p "$recorder"
cp "$helper_exe" "$recorder/launch_helper.exe"
report=$recorder/report.txt
reg_file() { { printf 'REGEDIT4\r\n\r\n'; sed 's/$/\r/'; } >"$1"; }
regedit() { "$here/../tools/wine-run" regedit "$@" </dev/null >/dev/null 2>&1; }
readonly kSchemes="http mailto corvane"
for scheme in $kSchemes; do regedit /E "$(winpath "$out/$scheme-before.reg")" "HKEY_CLASSES_ROOT\\$scheme"; done
command=$(winpath "$recorder/launch_helper.exe" | sed 's/\\/\\\\/g')
record() { # scheme
  reg_file "$out/recorder-$1.reg" <<REG
[HKEY_CLASSES_ROOT\\$1\\shell\\open\\command]
@="\\"$command\\" \\"%1\\""
REG
  regedit /S "$(winpath "$out/recorder-$1.reg")"
}
record http
record mailto
at_exit() {
  peer_stop
  # The prefix's handlers as they were: the saved keys back, or none.
  local scheme
  for scheme in $kSchemes; do
    printf '[-HKEY_CLASSES_ROOT\\%s\\shell\\open\\command]\n' "$scheme" | reg_file "$out/recorder-off.reg"
    regedit /S "$(winpath "$out/recorder-off.reg")"
    [ -s "$out/$scheme-before.reg" ] && regedit /S "$(winpath "$out/$scheme-before.reg")"
  done
  nginx_stop
}
# The address a launch handed to the recorder.
launched() { [ -s "$report" ] && sed -n 2p "$report" | tr -d '\r'; }
expect_launch() { # address
  await test -s "$report" || { fail "nothing was launched, expected $1"; return 1; }
  [ "$(launched)" = "$1" ] || fail "launched '$(launched)', expected '$1'"
  rm -f "$report"
}

# ---- The client's folder: the program, and the fixture data file with an update archive that launches the helper ----
fixture=$out/fixture
mkdir -p "$fixture"
printf 'Read me after the update.\r\n' >"$fixture/notes.txt"
cat >"$fixture/update.txt" <<ARC
folder Update
file raw Update/launch_helper.exe $helper_exe
file zlib Update/notes.txt $fixture/notes.txt
launch 2
ARC
{ sed 's/#.*//' "$here/../resources/manifest.txt" | awk -v r="$here/../resources" 'NF == 4 { $4 = r "/" $4; print }'
  echo "carc 128 carc $fixture/update.txt"; } >"$fixture/manifest.txt"
python3 "$here/../tools/mkrez.py" "$fixture/manifest.txt" "$fixture/corvane.dat" || die "the fixture data file"
make_program() { # folder
  mkdir -p "$1/Data"
  cp "$client_exe" "$1/corvane.exe"
  cp "$fixture/corvane.dat" "$1/Data/"
}

# ---- The main window: its client area is the origin ----
main='Corvane Connect'
main_origin() { origin_at "$main" 3 19; }
main_width() { local f; f=($(window_frame "$main")) && echo $((f[2] - 8)); }
park_mouse() { xdotool mousemove 1270 4; }
# Next Ad is the third button from the right, in the row 5 below the image's scroller.
next_ad_x() { echo $(($(main_width) - 5 - 24 - 2 * 28)); }
button_sum() { # shot scroller-height
  convert "$out/$1.png" -crop "24x24+$((ox + $(next_ad_x)))+$((oy + $2 + 5))" +repage -format %# info:-
}
click_next_ad() { # scroller-height
  activate "$main"	# a click on an inactive window only activates it
  main_origin
  click $(($(next_ad_x) + 12)) $(($1 + 5 + 12))
  park_mouse
}
# A colour within 24 of another in each channel (JPEG's pixels are near their source's).
near() { # RRGGBB RRGGBB
  local a=$1 b=$2 i d
  for i in 0 2 4; do
    d=$((16#${a:i:2} - 16#${b:i:2}))
    [ ${d#-} -le 24 ] || return 1
  done
}
start_client() { # name folder
  start_program "client-$1" "$2/corvane.exe"
  await_window "$main" || die "$1: no main window"
  await_window 'Welcome to Corvane!' && activate 'Welcome to Corvane!' && key Escape
  await_no_window 'Welcome to Corvane!'
  activate "$main"
  park_mouse
}

program=$out/client
make_program "$program"
export CORVANE_BANNER_PAGES="$pages/slow.html $pages/wide.html $pages/file.html $pages/update.html"
export CORVANE_BANNER_TIMEOUT=120000
start_client pages "$program"

# ---- The built-in banner (500 x 150), at the left of a window of its width ----
builtin_shown() {
  main_origin
  [ "$(main_width)" -ge 500 ] || fail "the main window is $(main_width) wide for the built-in banner"
  near "$(pixel builtin 40 40)" 1E3C64 || fail "no built-in banner's blue at (40, 40): $(pixel builtin 40 40)"
  near "$(pixel builtin 40 140)" F0C850 || fail "no built-in banner's band at (40, 140): $(pixel builtin 40 140)"
}
shows builtin builtin_shown
main_origin
idle=$(button_sum builtin 154)

# ---- Next Ad: disabled while the slow page comes, enabled after; its image centred in 400 ----
click_next_ad 154
busy() { main_origin && [ "$(button_sum next-ad-busy 154)" != "$idle" ] || fail "Next Ad is not drawn disabled"; }
shows next-ad-busy busy
narrow_shown() {
  main_origin
  [ "$(main_width)" -eq 400 ] || fail "the main window is $(main_width) wide for a banner of 200"
  [ "$(count_color narrow 0 0 400 64 "$kGreen")" -eq $((200 * 60)) ] || fail "the banner is not shown whole"
  [ "$(pixel narrow 100 2)" = "$kGreen" ] || fail "the banner's top-left is not at (100, 2)"
  [ "$(pixel narrow 99 2)" != "$kGreen" ] || fail "the banner is not centred"
  [ "$(pixel narrow 299 61)" = "$kGreen" ] || fail "the banner's bottom-right is not at (299, 61)"
}
shows narrow narrow_shown
enabled() { main_origin && [ "$(button_sum next-ad-back 64)" = "$idle" ] || fail "Next Ad is not enabled again"; }
shows next-ad-back enabled

# ---- A click on a link of level 0 opens it as it is ----
rm -f "$report"
main_origin
click 200 30
park_mouse
expect_launch "$site/landing0"

# ---- The refresh's next page: a wide image, the window 500 + 4 with a scroll bar; a link of level 3 ----
click_next_ad 64
wide_shown() {
  main_origin
  [ "$(main_width)" -eq 504 ] || fail "the main window is $(main_width) wide for a banner of 600"
  [ "$(count_color wide 0 0 504 64 "$kRed")" -eq $((10 * 60)) ] || fail "the wide banner does not start at its left"
  [ "$(count_color wide 0 0 504 64 "$kBlue")" -eq $((490 * 60)) ] || fail "the wide banner is not 500 wide in view"
  [ "$(pixel wide 2 2)" = "$kRed" ] || fail "the wide banner's top-left is not at (2, 2)"
  [ "$(count_color wide 0 62 504 15 "$kBlue")" -eq 0 ] || fail "no scroll bar under the wide banner"
}
shows wide wide_shown
click 250 30
park_mouse
expect_launch "$site/landing3"
for hop in /r/1 /r/2 /r/3 /landing3; do
  grep -q "^[0-9]* GET $hop\$" "$work/access.log" || fail "the link's redirects did not reach $hop"
done

# ---- A file: link is no link: a click opens nothing ----
click_next_ad 79
file_shown() { main_origin && [ "$(main_width)" -eq 400 ] && [ "$(pixel file 100 2)" = "$kGreen" ] || fail "no banner"; }
shows file file_shown
click 200 30
park_mouse
poll 5 test -e "$report" && fail "the file: link launched '$(launched)'"

# ---- A mailto: link goes to the system ----
click_next_ad 64
mail_shown() { main_origin && [ "$(pixel mail 100 2)" = "$kGreen" ] || fail "no banner"; }
shows mail mail_shown
click 200 30
park_mouse
expect_launch "mailto:ads@banners.test"

# ---- A corvane: link fills in the Connect window and goes nowhere else. The client registers the scheme for
# itself at its start, so the recorder takes it over only now ----
record corvane
click_next_ad 64
link_shown() { main_origin && [ "$(pixel link 100 2)" = "$kGreen" ] || fail "no banner"; }
shows link link_shown
click 200 30
park_mouse
# The Connect window's fields, read from the shot: the address and the login.
reads() { # shot x y w h text
  local got
  convert "$out/$1.png" -crop "$4x$5+$((ox + $2))+$((oy + $3))" +repage -resize 300% -colorspace Gray "$out/$1-text.png"
  got=$(tesseract "$out/$1-text.png" - --psm 6 2>/dev/null | tr -d ' \n')
  [[ $got == *"$6"* ]] || fail "$1: the screen reads '$got', not '$6'"
}
connect_filled() {
  origin_at Connect 3 22
  reads connect-link 100 80 220 26 "127.0.0.1:$kLinkPort"
  reads connect-link 100 110 220 26 visitor
}
if await_window Connect; then
  shows connect-link connect_filled
  poll 5 test -e "$report" && fail "the corvane: link went to the system: '$(launched)'"
  activate Connect
  key Escape
  await_no_window Connect
else
  fail "the corvane: link opened no Connect window"
fi

# ---- The update page: its box, and Cancel writes nothing ----
click_next_ad 64
await_window 'New Version Available' && await_focus 'New Version Available' && shot update-box
key Escape
await_no_window 'New Version Available'
[ -e "$program/Update" ] && fail "Cancel unpacked the update: $(ls "$program/Update")"
running || fail "the client ended after Cancel"
activate "$main"
key ctrl+q
wait_exit "$pid" || fail "the client did not quit"

# ---- Another start: the update page's box, and OK unpacks beside the program, starts its program and quits ----
program=$out/client-update
make_program "$program"
export CORVANE_BANNER_PAGES="$pages/update.html"
start_client update "$program"
click_next_ad 154
await_window 'New Version Available' && await_focus 'New Version Available'
key Return
await test -s "$program/Update/report.txt" || fail "the update's program did not start"
head -1 "$program/Update/report.txt" | grep -qi 'client-update\\Update\\launch_helper\.exe' ||
  fail "the update started $(head -1 "$program/Update/report.txt")"
wait_exit "$pid" || fail "the client did not quit after the update started"
cmp -s "$helper_exe" "$program/Update/launch_helper.exe" || fail "the unpacked program differs"
cmp -s "$fixture/notes.txt" "$program/Update/notes.txt" || fail "the unpacked notes differ"

# ---- Server banners: an agreement whose image is a page's; the session's end; a 122 JPEG at the fourth turn; a
# 122 page ----
readonly kYellow=C0C020 kMagenta=C020C0
$im -size 200x60 "xc:#$kYellow" BMP3:"$www/img/yellow.bmp"
$im -size 300x60 "xc:#$kMagenta" -quality 95 "$out/server.jpg"
page agree.html '<img src="/img/yellow.bmp">'
# The rotation's page; the server's banner shows for what its SERV says (seconds), a page's for 600 s.
turn_page() { page turn.html "<!-- CVBANNERTIME APP=\"600\" SERV=\"$1\" --><img src=\"/img/green.bmp\">"; }
turn_page 600
page marker.html '<UPDATE_CORVANE_VERSION><img src="/img/wide.gif">'
cat >"$out/world-agree.txt" <<WORLD
name Banner Test Server
version 151
agreement The rules of the banner test.
agreementimage 1 $pages/agree.html
WORLD
cat >"$out/world-server.txt" <<WORLD
name Banner Server
version 151
serverbanner JPEG $out/server.jpg $site/server-link
WORLD
cat >"$out/world-url.txt" <<WORLD
name Banner Page Server
version 151
serverbanner URL $pages/marker.html
WORLD
peer_log() { tr -d '\r' <"$out/peer-$1.log"; }
peer_logged() { peer_log "$1" | grep -Eq -- "$2"; }
await_logged() { # name pattern
  await peer_logged "$1" "$2" && return 0
  fail "$1: the peer logged no line matching '$2'"
}
start_world() { # name
  peer_start "$peer_exe" "$out/peer-$1.log" "$e2e_program_limit" --world "$out/world-$1.txt" --once ||
    die "$1: the peer did not start"
}
no_problem() { # name
  local problem
  problem=$(peer_log "$1" | grep '^problem')
  [ -z "$problem" ] || fail "$1: the peer found a problem: $problem"
}
connect_to() { # port
  activate "$main"
  open_connect || return 1
  type_text "127.0.0.1:$1"
  key Return
  await_no_window Connect
}
# A page's turn asks for its image (200 or 304); a fetch of the page for its timing alone does not.
page_turns() { grep -c ' GET /img/green.bmp$' "$work/access.log"; }
page_fetches() { grep -c ' GET /cgi-bin/network/turn.html$' "$work/access.log"; }
turns_are() { [ "$(page_turns)" -eq "$1" ]; }
shown_at() { # shot colour x y
  main_origin
  near "$(pixel "$1" "$3" "$4")" "$2" || fail "$1: not $2 at ($3, $4): $(pixel "$1" "$3" "$4")"
}
page_shown() { main_origin && [ "$(pixel "$1" 100 2)" = "$kGreen" ] || fail "$1: no page banner"; }
enabled_in() { main_origin && [ "$(button_sum "$1" 64)" = "$idle" ] || fail "$1: Next Ad is not enabled"; }
# The Disconnect button: the fourth from the right.
click_disconnect() { # scroller-height
  activate "$main"
  main_origin
  click $(($(main_width) - 5 - 24 - 3 * 28 + 12)) $(($1 + 5 + 12))
  park_mouse
}
# Disconnect while the server's banner is up: it goes, and the rotation fetches its page; no box.
disconnect_to_page() { # shot [scroller-height]
  local turns
  turns=$(page_turns)
  click_disconnect "${2:-64}"
  await turns_are $((turns + 1)) || fail "$1: the session's end fetched no page"
  shows "$1" page_shown "$1"
  [ "$(window_count 'Connection Lost|Disconnected|Network Error')" -eq 0 ] || fail "$1: a box after Disconnect"
}

program=$out/client-server
make_program "$program"
export CORVANE_BANNER_PAGES="$pages/turn.html" CORVANE_BANNER_TIMES="1000 600000"
start_client server "$program"

# The agreement's image comes from the page the server named, above the text: 200 wide, centred in 400. Agree
# puts it up as the server's banner.
start_world agree
connect_to "$peer_port"
if await_window Agreement; then
  origin_at Agreement 3 22
  agreement_image() {
    [ "$(count_color agreement 0 0 400 400 "$kYellow")" -eq $((200 * 60)) ] || fail "the agreement's image is not whole"
    [ "$(pixel agreement 100 64)" = "$kYellow" ] || fail "the agreement's image is not at (100, 64)"
  }
  shows agreement agreement_image
  # Agree ends the text, 78 above the window's bottom.
  f=($(window_frame Agreement))
  click $(((f[2] - 6) / 2 - 1)) $((f[3] - 25 - 78))
  park_mouse
  await_no_window Agreement
fi
await_logged agree '^sent reply 300 '
shows agreed shown_at agreed "$kYellow" 100 2
# From this fetch on the server's banner shows for 60 s: long enough for a loaded machine's shot to find it up.
turn_page 60
disconnect_to_page agree-ended
no_problem agree
peer_stop

# A server with nothing to agree to and a JPEG banner. A page banner is up: the agreement's end fetches no page.
# The banner shows as it arrives and its count of turns starts there. The first turn is the timer's, 60 s on: a
# page. Then Next Ad twice: pages. The fourth turn is the server's again, with no page asked for.
# A page fetched at the agreement's end would be one turn too many at the fourth.
before=$(page_turns)
start_world server
connect_to "$peer_port"
await_logged server '^read 212 id [0-9]+: no fields$'
await_logged server '^transfer server banner: [0-9]+ bytes$'
shows server-banner shown_at server-banner "$kMagenta" 100 20
await turns_are $((before + 1)) || fail "the timer's turn after the server banner fetched no page"
shows turn-1 page_shown turn-1
for turn in 2 3; do
  shows "turn-$turn-ready" enabled_in "turn-$turn-ready"
  # The third page makes the server's next showing last 600 s: the timer does not take it down meanwhile.
  [ "$turn" -eq 3 ] && turn_page 600
  click_next_ad 64
  await turns_are $((before + turn)) || fail "turn $turn fetched no page"
  shows "turn-$turn" page_shown "turn-$turn"
done
shows turn-4-ready enabled_in turn-4-ready
fetched=$(page_fetches)
click_next_ad 64
shows turn-4 shown_at turn-4 "$kMagenta" 100 20
turns_are $((before + 3)) || fail "the fourth turn fetched a page: $(($(page_turns) - before)) page turns"
[ "$(page_fetches)" -eq "$fetched" ] || fail "the fourth turn asked for the page"
disconnect_to_page server-ended
no_problem server
peer_stop

# A server's page is fetched for its image; its marker asks nothing.
fetched=$(page_fetches)
start_world url
connect_to "$peer_port"
await_logged url '^read 300 '
url_banner() { main_origin && [ "$(pixel url-banner 2 2)" = "$kRed" ] || fail "no banner from the server's page"; }
shows url-banner url_banner
grep -q '^200 GET /cgi-bin/network/marker.html$' "$work/access.log" || fail "the server's page was not fetched"
poll 5 has_window 'New Version Available' && fail "a server's page asked for the update"
[ -e "$program/Update" ] && fail "a server's page unpacked the update"
[ "$(page_fetches)" -eq "$fetched" ] || fail "the agreement's end fetched a page while a page banner was up"
disconnect_to_page url-ended 79	# the wide banner's scroll bar
no_problem url
peer_stop
activate "$main"
key ctrl+q
wait_exit "$pid" || fail "the client did not quit"
finish
