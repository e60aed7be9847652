# Sourced by the run scripts: starts Xvfb and a warm Wine prefix, detached from the caller's pipes.
# Defines stop_wine_session, which stops only what it started.
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

start_xvfb() {
  local n started=$SECONDS
  for n in $(seq 90 130); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    setsid Xvfb :$n -screen 0 "${CORVANE_SCREEN:-1280x1024x24}" -nolisten tcp </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    # Until it is there or has ended (its display taken meanwhile): a loaded machine starts it slowly.
    while kill -0 "$xvfb_pid" 2>/dev/null; do
      [ -e /tmp/.X11-unix/X$n ] && { export DISPLAY=:$n; return 0; }
      [ $SECONDS -ge $((started + 300)) ] && break
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null
  done
  echo "no free X display" >&2
  return 1
}

wine_reg() { # a .reg file's text on stdin
  local f=$CORVANE_RUN/settings.reg
  { printf 'REGEDIT4\r\n\r\n'; sed 's/$/\r/'; } >"$f"
  setsid "$WINE64" regedit /S "$(winepath_of "$f")" </dev/null >/dev/null 2>&1
}

winepath_of() { printf 'Z:%s' "$(printf '%s' "$1" | sed 's|/|\\|g')"; }

make_prefix() {
  mkdir -p "$HOME" "$XDG_DATA_HOME"
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"
  [ -f "$WINEPREFIX/.corvane-ready" ] && return 0
  rm -rf "$WINEPREFIX"
  setsid "$WINE64" wineboot --init </dev/null >/dev/null 2>&1
  "$WINESERVER" -w
  cp /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  wine_reg <<'REG'
[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1280x1024"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Courier New"="Liberation Mono"
"Times New Roman"="Liberation Serif"
REG
  "$WINESERVER" -w
  touch "$WINEPREFIX/.corvane-ready"
}

start_wine_session() { # --display: use the caller's X display when there is one
  mkdir -p "$CORVANE_RUN"
  if [ "${1:-}" = --display ] && [ -n "${DISPLAY:-}" ]; then :; else start_xvfb || return 1; fi
  make_prefix
  setsid "$WINESERVER" -p </dev/null >/dev/null 2>&1 &
  # Wine's services and the desktop process start now, detached, so no test program's pipes are held by them.
  setsid "$WINE64" wineboot </dev/null >/dev/null 2>&1
  setsid "$WINE64" explorer /desktop=Default,1280x1024 </dev/null >/dev/null 2>&1 &
  # The tests start once the desktop's window is there, however long that takes on a loaded machine.
  local deadline=$((SECONDS + 600))
  while [ $SECONDS -lt $deadline ]; do
    xwininfo -root -children 2>/dev/null | grep -q '"Default - Wine desktop"' && return 0
    sleep 0.1
  done
  echo "the Wine desktop did not come up" >&2
  return 1
}

stop_wine_session() {
  "$WINESERVER" -k 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}
