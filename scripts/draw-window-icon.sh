#!/usr/bin/env bash
# Draws icons/32x32.png, the default window and tray icon: a gold open book on a stand under a
# crescent, on green. Drawn large and scaled down for smooth edges; every pixel is opaque.
set -euo pipefail
cd "$(dirname "$0")/.."
CONVERT=/usr/bin/convert
GREEN='#0f5b44'
GOLD='#e2b64c'
"$CONVERT" -size 256x256 "xc:$GREEN" \
  -fill "$GOLD" -draw "circle 128,64 128,20" \
  -fill "$GREEN" -draw "circle 146,54 146,16" \
  -fill "$GOLD" -draw "polygon 40,130 122,148 122,206 40,188" \
  -fill "$GOLD" -draw "polygon 216,130 134,148 134,206 216,188" \
  -fill "$GOLD" -draw "polygon 84,214 172,214 150,236 106,236" \
  -fill "$GREEN" -draw "line 60,150 110,161" -draw "line 60,166 110,177" \
  -draw "line 196,150 146,161" -draw "line 196,166 146,177" \
  -filter Lanczos -resize 32x32 -alpha opaque -depth 8 -define png:color-type=6 \
  -strip icons/32x32.png
echo "icons/32x32.png"
