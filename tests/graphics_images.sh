#!/usr/bin/env bash
# Makes image fixtures with Debian's tools in the run's folder, decodes each with a reference decoder to PPM, and
# runs the decoder tests over them, then the GIF view's tests over the animations when the views' tests are given.
# cases.txt lists "KIND FILE" a line; FILE.ppm holds the reference pixels.
set -u
exe=$(realpath "$1")
views=${2:+$(realpath "$2")}
here=$(cd "$(dirname "$0")" && pwd)
folder=graphics-images
source "$here/support/e2e.sh"
im=$(command -v convert-im6.q16 || command -v convert) || die "ImageMagick not installed"
for tool in bmptopnm ppmtobmp ppmtoppm; do
  command -v "$tool" >/dev/null || die "$tool not installed (tools/setup.sh installs netpbm)"
done
work=$out
cd "$work" || exit 1

# Sources: odd widths so that rows are padded; every pixel differs from its neighbours.
python3 - <<'PY'
def source(name, w, h):
    px = bytearray()
    for y in range(h):
        for x in range(w):
            px += bytes([(x * 37 + y * 11) % 256, (x * 5 + y * 73) % 256, (x * x + y * 29) % 256])
    open(name, 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + px)
source('src.ppm', 33, 7)
source('tiny.ppm', 1, 1)
source('wide.ppm', 70, 3)
PY

add() { echo "$1 $2" >>cases.txt; }
made() { [ -s "$1" ] || die "no fixture $1"; }
# Reference pixels from netpbm; ppmtoppm turns bitmap and grey output into PPM.
ref_netpbm() { made "$1"; bmptopnm "$1" 2>/dev/null | ppmtoppm >"$1.ppm" || die "bmptopnm $1"; }
ref_magick() { made "$1"; "$im" "$1" ppm:- >"$1.ppm" || die "convert $1 ppm"; }

# BMP: 40-byte (BMP3:), 124-byte (BMP:, rows at 138) and 12-byte (BMP2:) headers; 8-bit BMP3: is run-length
# unless told otherwise.
bmp_magick() {
  local name=$1 src=$2; shift 2
  "$im" "$src" "$@" "$name" 2>/dev/null || die "convert $name"
  ref_netpbm "${name#*:}"; add bmp "${name#*:}"
}
bmp_magick BMP3:m3_24.bmp src.ppm -compress None
bmp_magick BMP3:m3_8.bmp src.ppm -colors 200 -type Palette -compress None
bmp_magick BMP3:m3_4.bmp src.ppm -colors 12 -compress None
bmp_magick BMP3:m3_1.bmp src.ppm -colors 2 -compress None
bmp_magick BMP3:m3_1wide.bmp wide.ppm -colors 2 -compress None
bmp_magick BMP3:m3_tiny.bmp tiny.ppm -compress None
bmp_magick BMP:m5_24.bmp src.ppm -compress None
bmp_magick BMP:m5_8.bmp src.ppm -colors 200 -type Palette -compress None
bmp_magick BMP2:m2_24.bmp src.ppm
bmp_magick BMP2:m2_8.bmp src.ppm -colors 200 -type Palette
"$im" src.ppm -alpha set -define bmp3:alpha=true -compress None BMP3:m3_32.bmp || die "convert m3_32.bmp"
ref_magick m3_32.bmp; add bmp m3_32.bmp
bmp_netpbm() {
  local name=$1 colors=$2; shift 2
  "$im" src.ppm -colors "$colors" ppm:- | ppmtobmp "$@" >"$name" 2>/dev/null || die "ppmtobmp $name"
  ref_netpbm "$name"; add bmp "$name"
}
bmp_netpbm n_24.bmp 256 -windows -bpp 24
bmp_netpbm n_8.bmp 256 -windows -bpp 8
bmp_netpbm n_4.bmp 5 -windows -bpp 4
bmp_netpbm n_1.bmp 2 -windows -bpp 1
bmp_netpbm n_os2.bmp 256 -os2

# GIF: ImageMagick (plain, interlaced, two colours, several images), gifsicle (interlace, transparency, delays,
# disposal, positions, loops), giflib's gifbuild (written back from its own text dump). Reference: giftopnm, one
# image at a time (it writes PBM for two colours, so ppmtoppm), the frames one after the other in FILE.ppm.
ref_gif() {
  local count i
  made "$1"
  count=$(gifsicle --info "$1" | sed -n 's/^\* .* \([0-9]*\) images\{0,1\}$/\1/p')
  [ -n "$count" ] || die "gifsicle --info $1"
  : >"$1.ppm"
  for ((i = 1; i <= count; i++)); do
    giftopnm --image="$i" "$1" 2>/dev/null | ppmtoppm >>"$1.ppm" || die "giftopnm $1 image $i"
  done
  add gif "$1"
}
gif_magick() {
  local name=$1; shift
  "$im" "$@" "$name" 2>/dev/null || die "convert $name"
  ref_gif "$name"
}
gif_magick g_plain.gif src.ppm -colors 200
gif_magick g_inter.gif src.ppm -colors 64 -interlace GIF
gif_magick g_two.gif src.ppm -colors 2
gif_magick g_tiny.gif tiny.ppm
gif_magick g_wide_inter.gif wide.ppm -colors 16 -interlace GIF
gif_magick g_multi.gif src.ppm wide.ppm tiny.ppm -colors 100 -set page 70x7+0+0
gifsicle --interlace --transparent 3 g_plain.gif >s_trans.gif || die "gifsicle s_trans.gif"
ref_gif s_trans.gif
gifsicle --delay 10 --loopcount=0 --disposal background g_plain.gif --position 5,2 g_two.gif s_trans.gif \
  >s_anim.gif 2>/dev/null || die "gifsicle s_anim.gif"
ref_gif s_anim.gif
gifbuild -d g_inter.gif >gb.txt && gifbuild gb.txt >b_build.gif || die "gifbuild b_build.gif"
ref_gif b_build.gif

# JPEG: cjpeg, ImageMagick's progressive (-interlace Plane), jpegtran and wrjpgcom; reference djpeg -pnm (the same
# libjpeg-turbo as the product's, whose SIMD is off: djpeg's integer transforms give the same pixels).
for tool in cjpeg djpeg jpegtran wrjpgcom; do
  command -v "$tool" >/dev/null || die "$tool not installed (tools/setup.sh installs libjpeg-turbo-progs)"
done
python3 - <<'PY'
w, h = 96, 64
px = bytearray()
for y in range(h):
    for x in range(w):
        px += bytes([(x * 37 + y * 11) % 256, (x * 5 + y * 73) % 256, ((x * y) % 13) * 19 % 256])
open('big.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + px)
PY
jpeg_case() { made "$1"; djpeg -pnm "$1" | ppmtoppm >"$1.ppm" || die "djpeg $1"; add jpeg "$1"; }
cjpeg -quality 80 src.ppm >j_base.jpg && jpeg_case j_base.jpg
cjpeg -grayscale src.ppm >j_grey.jpg && jpeg_case j_grey.jpg
cjpeg -quality 90 tiny.ppm >j_tiny.jpg && jpeg_case j_tiny.jpg
cjpeg -sample 2x2 -restart 1 wide.ppm >j_restart.jpg && jpeg_case j_restart.jpg
cjpeg -optimize big.ppm >j_optimized.jpg && jpeg_case j_optimized.jpg
cjpeg -progressive big.ppm >j_progressive.jpg && jpeg_case j_progressive.jpg
cjpeg -progressive -grayscale big.ppm >j_progressive_grey.jpg && jpeg_case j_progressive_grey.jpg
"$im" big.ppm -interlace Plane -quality 85 j_magick.jpg 2>/dev/null && jpeg_case j_magick.jpg
jpegtran -progressive j_optimized.jpg >j_jpegtran.jpg && jpeg_case j_jpegtran.jpg
wrjpgcom -comment "$(head -c 30000 /dev/zero | tr '\0' c)" j_progressive.jpg >j_comment.jpg && jpeg_case j_comment.jpg

# PICT: version 2 with 0x009A (direct, component planes), 0x0098 with -type Palette (8-bit), and ppmtopict's 8-bit
# pictures; rows over 250 bytes carry word lengths. No tool writes version 1 or rows of 1 to 16 bits.
command -v ppmtopict >/dev/null || die "ppmtopict not installed (tools/setup.sh installs netpbm)"
pict_magick() {
  local name=$1 src=$2; shift 2
  "$im" "$src" "$@" "PICT:$name" 2>/dev/null || die "convert $name"
  ref_magick "$name"; add pict "$name"
}
pict_magick p_32.pict src.ppm
pict_magick p_32wide.pict wide.ppm
# Palette entries are 16 bits; the decoder keeps their high bytes, ImageMagick's reader rounds: -depth 8 makes
# entries whose high byte is exact.
pict_magick p_8.pict src.ppm -colors 200 -type Palette -depth 8
pict_magick p_8wide.pict wide.ppm -colors 100 -type Palette -depth 8
pict_magick p_2colours.pict src.ppm -colors 2 -type Palette -depth 8
# ImageMagick packs a 32-bit row of under 8 bytes but reads such a row as stored: the source is the reference.
"$im" tiny.ppm PICT:p_32tiny.pict 2>/dev/null || die "convert p_32tiny.pict"
"$im" tiny.ppm ppm:- >p_32tiny.pict.ppm || die "convert tiny.ppm"; add pict p_32tiny.pict
pict_netpbm() {
  local name=$1 src=$2 colors=$3
  "$im" "$src" -colors "$colors" ppm:- | ppmtopict >"$name" 2>/dev/null || die "ppmtopict $name"
  ref_magick "$name"; add pict "$name"
}
pict_netpbm n_8.pict src.ppm 200
pict_netpbm n_8wide.pict wide.ppm 256

# Animations for the GIF view: gifsicle sets disposal, positions, transparency and delays; convert -coalesce gives
# every frame as shown, pixels cleared by a disposal in the GIF's background colour. Each first frame covers the
# screen, so that every loop shows the same frames.
python3 - <<'PY'
def source(name, w, h, seed):
    px = bytearray()
    for y in range(h):
        for x in range(w):
            px += bytes([(x * 37 + y * 11 + seed) % 256, (x * 5 + y * 73 + seed * 3) % 256,
                         (x * x + y * 29 + seed * 7) % 256])
    open(name, 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + px)
source('a_full.ppm', 9, 7, 0)
source('a_patch1.ppm', 4, 3, 50)
source('a_patch2.ppm', 5, 2, 100)
source('a_patch3.ppm', 3, 4, 150)
PY
for f in a_full a_patch1 a_patch2 a_patch3; do
  "$im" "$f.ppm" -colors 16 "$f.gif" 2>/dev/null || die "convert $f.gif"
done
ref_anim() {
  local bg
  made "$1"
  bg=$(python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); i = 13 + 3 * d[11]
print("%d,%d,%d" % tuple(d[i:i + 3]) if d[10] & 0x80 else "255,255,255")' "$1") || die "background of $1"
  "$im" "$1" -coalesce -background "rgb($bg)" -alpha remove -alpha off ppm:- >"$1.ppm" || die "coalesce $1"
  add anim "$1"
}
gifsicle --delay 5 a_full.gif --disposal background --position 1,1 a_patch1.gif --disposal none --position 4,4 \
  a_patch2.gif --disposal previous --position 5,0 a_patch3.gif --disposal none --transparent 2 --position 0,3 \
  a_patch1.gif >anim_mixed.gif 2>/dev/null || die "gifsicle anim_mixed.gif"
ref_anim anim_mixed.gif
gifsicle --delay 3 --disposal asis a_full.gif --disposal previous --position 2,2 a_patch1.gif --position 3,1 \
  --transparent 1 a_patch2.gif --disposal asis --position 0,0 a_patch3.gif --disposal background --position 6,3 \
  a_patch2.gif >anim_previous.gif 2>/dev/null || die "gifsicle anim_previous.gif"
ref_anim anim_previous.gif

winwork="Z:$(printf '%s' "$work" | tr / '\\')"
CORVANE_IMAGE_FIXTURES=$winwork CORVANE_TIMEOUT=300 "$here/../tools/wine-run" "$exe" --gtest_filter='DecompressFixtures*'
status=$?
[ -z "$views" ] && exit $status
CORVANE_IMAGE_FIXTURES=$winwork CORVANE_TIMEOUT=300 "$here/../tools/wine-run" "$views" --gtest_filter='AnimatedGifFixtures*'
views_status=$?
[ $status -eq 0 ] && exit $views_status
exit $status
