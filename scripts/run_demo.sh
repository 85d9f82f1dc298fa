#!/bin/sh
# Prepares the demo folder demo/PIX-MATE inside the build folder
# (build/release/demo/PIX-MATE) and starts pixmate on it, as drive C:. It
# holds sample pictures in every format the program reads, all drawn here by
# ImageMagick from generated patterns (nothing is downloaded), and the logo
# PIXMATE.GIF and the Hercules font file made by the build, which a program
# in the build tree reads from drive C:. pixmate keeps its tables in its home
# (~/.config/pixmate, ~/.local/state/pixmate), never in the demo folder.
#   sh scripts/run_demo.sh [BUILD_DIR] [pixmate options...]
set -eu
BUILD=${1:-build/release}
[ $# -gt 0 ] && shift
ROOT=$(pwd)
case $BUILD in
/*) BUILD_PATH=$BUILD ;;
*) BUILD_PATH=$ROOT/$BUILD ;;
esac
DEMO="$BUILD_PATH/demo"
PICTURES="$DEMO/PIX-MATE"
CONVERT=/usr/bin/convert

mkdir -p "$PICTURES"

# draw FILE convert-arguments...: draws FILE once; later runs keep it.
draw() {
    target=$1
    shift
    [ -s "$target" ] || "$CONVERT" "$@" "$target"
}

draw "$PICTURES/SUNSET.GIF" -size 320x200 gradient:orange-midnightblue \
    -fill gold -draw 'circle 160,150 160,110' -colors 128
draw "$PICTURES/PLASMA.PCX" -size 640x480 -seed 11 plasma:fractal -colors 256 -type Palette
draw "$PICTURES/PAGES.DCX" -size 320x240 pattern:checkerboard -size 320x240 pattern:hexagons \
    -type Palette
draw "$PICTURES/ROSE.BMP" -size 400x300 radial-gradient:red-darkgreen -swirl 180 \
    -define bmp:format=bmp3
draw "$PICTURES/TILES.TGA" -size 512x384 -seed 3 plasma:green-blue -compress None
draw "$PICTURES/LINES.TIF" -size 600x400 pattern:verticalsaw -scale 600x400! -threshold 50% \
    -depth 1 -compress None
draw "$PICTURES/MOON.TIF" -size 300x300 radial-gradient:white-black -depth 8 -compress RLE
# A camera picture stored on its side with an EXIF orientation of 6 (turn a
# quarter clockwise to show): shown upright, "UP" at the top.
if [ ! -s "$PICTURES/CAMERA.JPG" ]; then
    "$CONVERT" -size 480x360 -seed 5 plasma:sienna-skyblue -fill white -stroke black -pointsize 64 \
        -gravity north -annotate +0+20 'UP' -rotate -90 -quality 90 "$PICTURES/camera.tmp.jpg"
    {
        head -c 2 "$PICTURES/camera.tmp.jpg"
        printf '\377\341\000\042Exif\000\000MM\000*\000\000\000\010\000\001'
        printf '\001\022\000\003\000\000\000\001\000\006\000\000\000\000\000\000'
        tail -c +3 "$PICTURES/camera.tmp.jpg"
    } >"$PICTURES/CAMERA.JPG"
    rm -f "$PICTURES/camera.tmp.jpg"
fi
# Translucent discs laid over the file's own background colour.
draw "$PICTURES/GLASS.PNG" -size 400x300 xc:none -fill 'rgba(220,0,0,0.6)' -draw 'circle 150,130 150,40' \
    -fill 'rgba(0,60,230,0.5)' -draw 'circle 250,170 250,80' -background '#ffe8a0'

# A browser's and a phone's pictures, drawn by ImageMagick and coded by their
# formats' own encoders: a translucent WebP, a HEIC photograph, and an AVIF
# stored on its side with a rotation box (shown upright, "UP" at the top).
if [ ! -s "$PICTURES/LEAF.WEB" ]; then
    "$CONVERT" -size 400x300 xc:none -fill 'rgba(30,150,40,0.7)' -draw 'ellipse 200,150 170,90 0,360' \
        -fill 'rgba(240,200,0,0.5)' -draw 'circle 260,110 260,40' "$PICTURES/leaf.tmp.png"
    cwebp -quiet -q 85 "$PICTURES/leaf.tmp.png" -o "$PICTURES/LEAF.WEB"
    rm -f "$PICTURES/leaf.tmp.png"
fi
if [ ! -s "$PICTURES/HARBOUR.HEI" ]; then
    "$CONVERT" -size 480x360 -seed 9 plasma:navy-gold "$PICTURES/harbour.tmp.png"
    heif-enc -q 80 "$PICTURES/harbour.tmp.png" -o "$PICTURES/harbour.tmp.heic" >/dev/null
    mv "$PICTURES/harbour.tmp.heic" "$PICTURES/HARBOUR.HEI"
    rm -f "$PICTURES/harbour.tmp.png"
fi
if [ ! -s "$PICTURES/TOWER.AVI" ]; then
    "$CONVERT" -size 360x480 -seed 4 plasma:tan-steelblue -fill white -stroke black -pointsize 64 \
        -gravity north -annotate +0+20 'UP' -rotate -90 "$PICTURES/tower.tmp.png"
    avifenc -s 8 --irot 3 "$PICTURES/tower.tmp.png" "$PICTURES/tower.tmp.avif" >/dev/null
    mv "$PICTURES/tower.tmp.avif" "$PICTURES/TOWER.AVI"
    rm -f "$PICTURES/tower.tmp.png"
fi

# The logo and the Hercules mode's font file, as the build made them.
for data in PIXMATE.GIF QV_8X13.FNT; do
    [ -s "$PICTURES/$data" ] || cp "$BUILD_PATH/data/$data" "$PICTURES/$data"
done

exec "$BUILD_PATH/apps/pixmate" "$@" "$PICTURES"
