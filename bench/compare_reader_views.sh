#!/bin/sh
# Shows every picture of a corpus of LZW TIFFs, GIFs and PNGs (every PNG
# colour type, several depths, interlaced and not) with qv and
# keeps the screenshots, so that two builds can be compared byte for byte:
#   bench/compare_reader_views.sh BUILD OUT          (makes corpus and shots)
#   cmp -r OUT_BEFORE OUT_AFTER  (or: diff -r)
# Needs ImageMagick (convert) for the corpus.
set -eu
build=$(cd "$1" && pwd)
out=$2
qv="$build/apps/qv"
mkdir -p "$out/pics" "$out/shots"
pics=$(cd "$out/pics" && pwd)
shots=$(cd "$out/shots" && pwd)
make_picture() {  # NAME SIZE CONVERT-OPTIONS...
    name=$1; size=$2; shift 2
    [ -f "$pics/$name" ] || convert -size "$size" -seed 7 plasma:fractal "$@" "$pics/$name"
}
for size in 1x1 7x5 97x61 640x480 1600x1200; do
    tag=$(echo "$size" | tr x _)
    make_picture "L${tag}P.TIF" "$size" -compress lzw -define tiff:predictor=2
    make_picture "L${tag}N.TIF" "$size" -compress lzw
    make_picture "L${tag}W.TIF" "$size" -depth 16 -compress lzw -define tiff:predictor=2
    make_picture "L${tag}G.TIF" "$size" -colorspace gray -compress lzw -define tiff:predictor=2
    make_picture "L${tag}Q.TIF" "$size" -colorspace gray -depth 16 -compress lzw -define tiff:predictor=2
    make_picture "L${tag}C.TIF" "$size" -colors 200 -type palette -compress lzw
    make_picture "L${tag}S.TIF" "$size" -compress lzw -define tiff:predictor=2 -interlace plane
    make_picture "L${tag}R.TIF" "$size" -compress lzw -define tiff:rows-per-strip=3
    make_picture "G${tag}.GIF" "$size" -colors 256
    make_picture "G${tag}I.GIF" "$size" -colors 64 -interlace GIF
    make_picture "P${tag}.PNG" "$size"
    make_picture "P${tag}G.PNG" "$size" -colorspace gray
    make_picture "P${tag}I.PNG" "$size" -interlace PNG
    make_picture "P${tag}C.PNG" "$size" -colors 16 PNG8:-
    make_picture "P${tag}A.PNG" "$size" -alpha set -channel A -evaluate set 60% +channel -define png:color-type=6
    make_picture "P${tag}W.PNG" "$size" -depth 16 -define png:bit-depth=16 -define png:color-type=2
    make_picture "P${tag}1.PNG" "$size" -colorspace gray -threshold 50% -define png:bit-depth=1 -define png:color-type=0
    make_picture "P${tag}4.PNG" "$size" -colorspace gray -depth 4 -define png:bit-depth=4 -define png:color-type=0
    make_picture "P${tag}Y.PNG" "$size" -colorspace gray -depth 16 -alpha set -channel A -evaluate set 50% +channel \
        -define png:bit-depth=16 -define png:color-type=4
    make_picture "P${tag}2.PNG" "$size" -colors 4 -define png:bit-depth=2 -define png:color-type=3
done 2>/dev/null || true
# PNG8:- wrote to stdout above; make those the plain way.
for size in 1x1 7x5 97x61 640x480 1600x1200; do
    tag=$(echo "$size" | tr x _)
    [ -s "$pics/P${tag}C.PNG" ] || convert -size "$size" -seed 7 plasma:fractal -colors 16 "PNG8:$pics/P${tag}C.PNG"
done
for picture in "$pics"/*; do
    name=$(basename "$picture")
    for mode in 43 19; do
        PIXMATE_DRIVES="C=$pics" "$qv" --backend headless --video svga:14:1024 \
            --screenshot "$shots/$name.$mode.png" ANY "/NC:$name /M$mode /SB" > "$shots/$name.$mode.txt" 2>&1 || true
    done
done
echo "$(ls "$shots" | wc -l) outputs in $shots"
