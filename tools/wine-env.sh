# Sourced: the environment every Wine run of this project uses.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CORVANE_BUILD=${CORVANE_BUILD:-$top/build}
export CORVANE_RUN=${CORVANE_RUN:-$CORVANE_BUILD/run}
export WINEPREFIX=${WINEPREFIX:-$CORVANE_RUN/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winedbg.exe=d;mscoree=d;mshtml=d}
export HOME=$CORVANE_RUN/home
export XDG_DATA_HOME=$CORVANE_RUN/xdg
export LANG=C LC_ALL=C
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY ftp_proxy FTP_PROXY no_proxy NO_PROXY all_proxy ALL_PROXY
export WINE64=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
