#!/usr/bin/env bash
# Draws and synthesises the media that Lumara ships: the logo, the two night pictures, the three short
# audio clips (prototype/) and the application icons (icons/). The results are committed; run this
# again only to change them. Needs ImageMagick, sox with MP3 support, lame and node
# (all installed by scripts/install-deps.sh). Output is reproducible: no timestamps, fixed noise seeds.
set -euo pipefail
cd "$(dirname "$0")/.."

PROTO=prototype
ICONS=icons
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$PROTO" "$ICONS"

# PNGs without time chunks, so that a rerun gives the same bytes.
PNG_CLEAN=(-define png:exclude-chunks=date,time,tIME,zTXt,tEXt,iTXt +set date:create +set date:modify)
GOLD='#C9A24B'
GOLD_SOFT='#E4CE93'
GOLD_DEEP='#9A7B2E'

# ---- The mark: a gold open book on a stand under a crescent, on green (256 x 256, 8-bit RGB) ----
mark_art() { # $1 = output, drawn at 1024 px and scaled down for clean edges
  convert -size 1024x1024 radial-gradient:'#1E6352'-'#0A2720' \
    \( -size 1024x1024 xc:none -fill "$GOLD_SOFT" -draw "circle 512,300 512,158" \
       \( -size 1024x1024 xc:none -fill black -draw "circle 568,262 568,138" \) \
       -compose DstOut -composite \) -compose over -composite \
    -fill "$GOLD_SOFT" -draw "polygon 700,186 712,214 742,216 718,234 726,264 700,246 674,264 682,234 658,216 688,214" \
    -fill "$GOLD" -stroke "$GOLD_DEEP" -strokewidth 6 \
    -draw "path 'M 512,600 C 440,548 352,530 262,548 L 246,738 C 340,722 436,738 512,790 Z'" \
    -draw "path 'M 512,600 C 584,548 672,530 762,548 L 778,738 C 684,722 588,738 512,790 Z'" \
    -fill none -stroke "$GOLD_DEEP" -strokewidth 7 \
    -draw "path 'M 300,600 C 360,590 420,598 478,626'" -draw "path 'M 296,646 C 358,636 420,644 476,672'" \
    -draw "path 'M 292,692 C 356,682 420,690 474,718'" \
    -draw "path 'M 724,600 C 664,590 604,598 546,626'" -draw "path 'M 728,646 C 666,636 604,644 548,672'" \
    -draw "path 'M 732,692 C 668,682 604,690 550,718'" \
    -stroke "$GOLD_SOFT" -strokewidth 8 -draw "line 512,604 512,786" \
    -stroke none -fill "$GOLD" \
    -draw "polygon 380,770 412,752 660,916 628,934" -draw "polygon 644,770 612,752 364,916 396,934" \
    -fill "$GOLD_DEEP" -draw "roundrectangle 330,920 694,948 12,12" \
    -resize 256x256 "$1"
}
mark_art "$WORK/mark.png"
convert "$WORK/mark.png" -alpha off -type TrueColor -depth 8 "${PNG_CLEAN[@]}" "PNG24:$PROTO/lumara-mark.png"

# ---- Icons: the same artwork at the bundle sizes; the default window icon is 32 x 32 raw RGBA ----
convert "$WORK/mark.png" -alpha off -resize 32x32 -depth 8 "${PNG_CLEAN[@]}" "PNG32:$ICONS/32x32.png"
convert "$WORK/mark.png" -alpha off -resize 128x128 -depth 8 "${PNG_CLEAN[@]}" "PNG32:$ICONS/128x128.png"
convert "$WORK/mark.png" -alpha off -depth 8 "${PNG_CLEAN[@]}" "PNG32:$ICONS/128x128@2x.png"
convert "$WORK/mark.png" -alpha off -resize 32x32 -alpha set -depth 8 "RGBA:$ICONS/32x32.rgba"
convert "$WORK/mark.png" -alpha off -define icon:auto-resize=256,128,64,48,32,16 "$ICONS/icon.ico"
for s in 128 256 512; do
  convert "$WORK/mark.png" -alpha off -resize "${s}x${s}" -depth 8 "${PNG_CLEAN[@]}" "PNG32:$WORK/icns-$s.png"
done
# An .icns file is a list of typed chunks; ic07/ic08/ic09 hold 128/256/512-pixel PNGs.
node -e '
  const fs = require("fs");
  const [dir, out] = process.argv.slice(1);
  const parts = [["ic07", 128], ["ic08", 256], ["ic09", 512]].map(([type, size]) => {
    const png = fs.readFileSync(`${dir}/icns-${size}.png`);
    const head = Buffer.alloc(8);
    head.write(type, 0, "ascii");
    head.writeUInt32BE(png.length + 8, 4);
    return Buffer.concat([head, png]);
  });
  const body = Buffer.concat(parts);
  const head = Buffer.alloc(8);
  head.write("icns", 0, "ascii");
  head.writeUInt32BE(body.length + 8, 4);
  fs.writeFileSync(out, Buffer.concat([head, body]));
' "$WORK" "$ICONS/icon.icns"

# ---- Night pictures: sky, stars, a glow of lamps on the horizon and the mosque in silhouette ----
night_sky() { # $1 = WxH, $2 = seed, $3 = output
  local w=${1%x*} h=${1#*x}
  convert -size "$1" gradient:'#0B1B33'-'#1E2A3A' \
    \( -size "$1" xc:black -seed "$2" +noise Random -channel G -threshold 99.6% -separate +channel \
       -morphology Dilate Disk:0.6 -blur 0x0.6 -level 0,60% \) -compose screen -composite \
    \( -size "${w}x$((h / 2))" radial-gradient:'#C9A24B'-none -resize "${w}x$((h / 3))!" \
       -channel A -evaluate multiply 0.55 +channel -blur 0x36 \) -gravity south -geometry +0+$((h / 7)) -compose over -composite \
    "$3"
}

# Makkah: the Kaaba with its gold band on the lit floor, colonnades around it and a clock tower behind.
night_sky 960x720 11 "$WORK/makkah.png"
makkah=(
  -fill '#101418' -draw "polygon 600,470 600,150 615,120 630,150 630,470"
  -fill '#0E1216' -draw "rectangle 570,200 660,470"
  -fill '#E9D48A' -draw "circle 615,240 615,224"
  -fill '#0D1114' -draw "rectangle 0,470 960,560"
  -fill '#F2D98C'
)
for x in $(seq 20 56 940); do makkah+=(-draw "rectangle $x,488 $((x + 22)),508"); done
makkah+=(-fill '#1A1D22' -draw "rectangle 0,530 960,720" -fill '#C8C2B0' -draw "ellipse 480,660 330,52 0,360"
  -fill '#8E897C' -draw "ellipse 480,654 320,44 0,360" -fill '#EBD28A')
for x in $(seq 40 80 920); do makkah+=(-draw "circle $x,545 $x,548"); done
makkah+=(
  -fill '#050505' -draw "polygon 380,640 380,470 480,440 580,470 580,640 480,672"
  -fill '#0B0B0B' -draw "polygon 480,440 580,470 580,640 480,672"
  -fill "$GOLD" -draw "polygon 380,505 480,478 480,492 380,519" -draw "polygon 480,478 580,505 580,519 480,492"
  -seed 5 -attenuate 0.35 +noise Gaussian -blur 0x0.7
)
convert "$WORK/makkah.png" "${makkah[@]}" "$WORK/makkah-final.png"
convert "$WORK/makkah-final.png" -strip -sampling-factor 4:2:0 -quality 82 "$PROTO/makkah-night.jpg"

# Madinah: the green dome between minarets, with lamps along the arcade.
night_sky 1080x810 23 "$WORK/madina.png"
madina=()
for x in 210 370 870; do
  madina+=(-fill '#12171C' -draw "rectangle $((x - 14)),260 $((x + 14)),600"
    -draw "rectangle $((x - 22)),330 $((x + 22)),342" -draw "rectangle $((x - 22)),430 $((x + 22)),442"
    -draw "polygon $((x - 14)),260 $x,200 $((x + 14)),260"
    -fill '#F2D98C' -draw "circle $x,336 $x,338" -draw "circle $x,436 $x,438" -draw "circle $x,196 $x,199")
done
madina+=(
  -fill '#12171C' -draw "rectangle 0,560 1080,700"
  -fill '#1F7A52' -draw "ellipse 620,470 120,130 180,360" -draw "rectangle 500,470 740,560"
  -fill '#2A9466' -draw "ellipse 600,440 60,90 200,300"
  -fill "$GOLD_SOFT" -draw "rectangle 617,300 623,342" -draw "circle 620,296 620,290"
  -fill '#0F1418' -draw "rectangle 0,600 1080,810"
  -fill '#F2D98C'
)
for x in $(seq 30 60 1050); do madina+=(-draw "rectangle $x,612 $((x + 26)),640"); done
madina+=(-fill '#3A3F44' -draw "rectangle 0,700 1080,810" -fill '#D9C07A')
for x in $(seq 60 120 1020); do madina+=(-draw "rectangle $x,660 $((x + 4)),700"); done
madina+=(-seed 7 -attenuate 0.35 +noise Gaussian -blur 0x0.7)
convert "$WORK/madina.png" "${madina[@]}" "$WORK/madina-final.png"
convert "$WORK/madina-final.png" -strip -sampling-factor 4:2:0 -quality 80 -interlace Plane "$PROTO/madina-night.jpg"

# ---- Audio: calm sustained tones, faded in and out ----
# Two start-up clips: 44.1 kHz joint stereo at 128 kbit/s.
sox -R -n -r 44100 -c 2 "$WORK/taawwudh.wav" \
  synth 6.8 sine 220 sine 277.18 sine 329.63 tremolo 0.25 20 \
  remix 1,3 2,3 gain -14 reverb 40 fade q 1.2 6.8 2.2
sox -R -n -r 44100 -c 2 "$WORK/bismillah.wav" \
  synth 2.9 sine 293.66 sine 369.99 sine 440 tremolo 0.4 15 \
  remix 1,3 2,3 gain -14 reverb 35 fade q 0.5 2.9 1.2
lame --quiet -b 128 -m j --resample 44.1 --noreplaygain -t "$WORK/taawwudh.wav" "$PROTO/taawwudh.mp3"
lame --quiet -b 128 -m j --resample 44.1 --noreplaygain -t "$WORK/bismillah.wav" "$PROTO/bismillah.mp3"

# The du'a after the adhan: a slow rising and falling line, 24 kHz mono at 56 kbit/s.
sox -R -n -r 24000 -c 1 "$WORK/dua.wav" \
  synth 32 sine 196:261.63 sine 98 tremolo 0.18 30 gain -15 reverb 50 fade q 3 32 5
lame --quiet -b 56 -m m --resample 24 --noreplaygain -t "$WORK/dua.wav" "$PROTO/dua-after-adhan.mp3"

ls -l "$PROTO"/lumara-mark.png "$PROTO"/*.jpg "$PROTO"/*.mp3 "$ICONS"/*
