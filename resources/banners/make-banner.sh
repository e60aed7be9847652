#!/bin/sh
# Remakes the built-in banner, banner.jpg (500 x 150): the program's name on a plain band, drawn by ImageMagick.
cd "$(dirname "$0")" || exit 1
convert -size 500x150 xc:'#1E3C64' -fill '#F0C850' -draw 'rectangle 0,120 500,150' \
	-fill white -font Liberation-Sans-Bold -pointsize 56 -gravity center -annotate +0-12 'Corvane' \
	-quality 85 -strip banner.jpg
