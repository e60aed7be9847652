#!/usr/bin/env bash
# Idempotent machine set-up and build, for a fresh Debian machine run as root.
#   tools/setup.sh            install what is missing, fetch libjpeg and giflib, build libjpeg, configure and build
#   tools/setup.sh --deps     only install and fetch
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD:-$top/build}
export DEBIAN_FRONTEND=noninteractive

packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix
  wine64 xvfb cmake ninja-build fonts-wine fonts-liberation libz-mingw-w64-dev googletest python3 xdotool imagemagick
  dpkg-dev dante-server clang libclang-rt-dev netpbm gifsicle giflib-tools libjpeg-turbo-progs
  libjpeg62-turbo-dev nasm ccache nginx tinyproxy squid tesseract-ocr tesseract-ocr-eng x11-utils x11-xkb-utils)

# What stops the set-up from outside the project is said in one line, not as the failures it would bring later.
stop() { echo "tools/setup.sh: $*" >&2; exit 1; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# A folder that can be made and written in, or the system's reason why not.
write_error() { # folder
  local probe
  probe=$(mkdir -p "$1" 2>&1 && mktemp -p "$1" .corvane-probe.XXXXXX 2>&1) || { printf '%s' "${probe##*: }"; return; }
  rm -f "$probe"
}
# The build, the tests' run folder and the temporary folders (Xvfb's and Wine's sockets, the servers' folders).
for folder in "$build" "${CORVANE_RUN:-$build/run}"; do
  why=$(write_error "$folder")
  [ -z "$why" ] ||
    stop "cannot write in $folder ($why): clone the project where you can write, or set CORVANE_BUILD to" \
      "such a folder"
done
why=$(write_error /tmp)
[ -z "$why" ] || stop "cannot write in /tmp ($why): Xvfb, Wine and the tests' servers need it"
if [ -n "${TMPDIR:-}" ]; then
  why=$(write_error "$TMPDIR")
  [ -z "$why" ] || stop "cannot write in $TMPDIR, named by TMPDIR ($why): unset TMPDIR or point it at a folder you can"
fi
# A first whole run takes about 4 GiB (both builds, the fuzz build, three Wine prefixes and the tests' files); later
# runs write over most of it.
need_mib=1024
[ -d "$build/x86_64" ] || need_mib=5120
free_mib=$(($(df -Pk "$build" | awk 'NR == 2 { print $4 }') / 1024))
[ "$free_mib" -ge "$need_mib" ] ||
  stop "only $free_mib MiB free on the disk of $build; the build and the tests need $need_mib MiB"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# apt-get source needs deb-src entries; derive them from the existing Debian sources.
enable_deb_src() {
  local changed=0 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    if grep -q '^Types: deb$' "$f"; then
      as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
      changed=1
    fi
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list && ! grep -q '^deb-src ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee -a /etc/apt/sources.list >/dev/null
    changed=1
  fi
  return $changed
}

deps=${CORVANE_DEPS:-$build/deps}
jpegsrc=$deps/libjpeg-src
gifsrc=$deps/giflib-src
if [ ${#missing[@]} -gt 0 ] || [ ! -d "$jpegsrc" ] || [ ! -d "$gifsrc" ]; then
  [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null ||
    stop "installing packages and their sources (${missing[*]:-libjpeg-turbo, giflib}) needs root: run as root"
  enable_deb_src || true
  as_root apt-get update -q || stop "apt-get update failed (above): the machine needs Debian's package sources"
fi
if [ ${#missing[@]} -gt 0 ]; then
  # The tests start their own servers on loopback: the packaged services are kept from starting at install.
  no_start=0
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | as_root tee /usr/sbin/policy-rc.d >/dev/null
    as_root chmod +x /usr/sbin/policy-rc.d
    no_start=1
  fi
  installed=0
  as_root apt-get install -y -q --no-install-recommends "${missing[@]}" && installed=1
  [ "$no_start" -eq 0 ] || as_root rm -f /usr/sbin/policy-rc.d
  [ "$installed" -eq 1 ] || stop "apt-get could not install ${missing[*]} (above)"
fi

mkdir -p "$deps"
fetch_source() { # $1 = Debian source package, $2 = where its unpacked tree goes
  [ -d "$2" ] && return 0
  rm -rf "$deps/fetch" && mkdir -p "$deps/fetch"
  (cd "$deps/fetch" && apt-get source -q "$1" >/dev/null) ||
    stop "apt-get source $1 failed (above): the machine needs Debian's source packages"
  mv "$deps/fetch/$1"-*/ "$2"
  rm -rf "$deps/fetch"
}
fetch_source libjpeg-turbo "$jpegsrc"
# giflib's decoder, for the image benchmark only; bench/CMakeLists.txt builds the files it needs.
fetch_source giflib "$gifsrc"

# libjpeg with its SIMD code (nasm); a folder built with other options, or left half-built, is built again.
jpeg_options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Windows -DENABLE_SHARED=0 -DWITH_SIMD=1 -DREQUIRE_SIMD=1
  -DWITH_TURBOJPEG=0)
build_jpeg() { # $1 = toolchain name
  local out=$deps/jpeg-$1 stamp
  stamp="${jpeg_options[*]} $(sha256sum "$top/tools/toolchain-$1.cmake" | cut -d' ' -f1)"
  [ -f "$out/lib/libjpeg.a" ] && [ "$(cat "$out/options" 2>/dev/null)" = "$stamp" ] && return 0
  rm -rf "$out"
  cmake -S "$jpegsrc" -B "$out/obj" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/tools/toolchain-$1.cmake" \
    "${jpeg_options[@]}" -DCMAKE_INSTALL_PREFIX="$out" -Wno-dev >/dev/null
  cmake --build "$out/obj" --target jpeg-static >/dev/null
  mkdir -p "$out/lib" "$out/include"
  cp "$out/obj/libjpeg.a" "$out/lib/"
  cp "$jpegsrc"/jpeglib.h "$jpegsrc"/jmorecfg.h "$jpegsrc"/jerror.h "$out/obj/jconfig.h" "$out/include/"
  printf '%s\n' "$stamp" >"$out/options"
}
build_jpeg x86_64
build_jpeg i686

[ "${1:-}" = "--deps" ] && exit 0

for arch in ${CORVANE_ARCHS:-x86_64 i686}; do
  cmake -S "$top" -B "$build/$arch" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/tools/toolchain-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_JPEG_ROOT="$deps/jpeg-$arch" -DCORVANE_JPEG_SOURCE="$jpegsrc" \
    -DCORVANE_GIFLIB_SOURCE="$gifsrc" >/dev/null
  cmake --build "$build/$arch"
done
