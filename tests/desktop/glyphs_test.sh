#!/usr/bin/env bash
# Offline, the page's web fonts cannot load: every character of the texts that showed as boxes (the
# "Ṣalawāt upon the Prophet ﷺ" dhikr, the 99 Names description with its Arabic word, the adhan
# bar's icon) must still be drawn by an installed font. Fontconfig, which the web view asks for a
# font of each character the page's fonts lack, must know a font for each of them; the screens are
# kept as screenshots (the emoji font also drawing the Qibla screen's compass button).
#   bash glyphs_test.sh LUMARA ARTIFACT_DIR
set -uo pipefail
LUMARA="$(realpath "$1")"
ARTIFACTS="$2/glyphs"
source "$(dirname "$0")/lib.sh"
start_session_services
PAGE="$(dirname "$0")/../../page"

# Where the rail's entries stand in the 1360 x 900 window.
RAIL_TASBIH=(125 363)
RAIL_NAMES=(125 396)
RAIL_QIBLA=(125 459)

# The texts, read from the page's own sources, so that the check follows them.
salawat=$(grep -o "tl: 'Ṣalawāt upon the Prophet[^']*'" "$PAGE/devotional/adhkar-data.js" | sed "s/^tl: '//; s/'\$//")
names_note=$(grep -o '<p>All ninety-nine[^<]*</p>' "$PAGE/devotional/names.html" | sed 's/<[^>]*>//g')
bar_icon=$(grep -o '<span class="ab-icon"[^>]*>[^<]*</span>' "$PAGE/today/alert.js" | sed 's/<[^>]*>//g')
expect "the dhikr is in the page" test -n "$salawat"
expect "the 99 Names description is in the page" test -n "$names_note"
expect "the adhan bar's icon is in the page" test -n "$bar_icon"

# Each character outside plain ASCII, as a hexadecimal code point, once.
code_points() { printf '%s' "$1" | python3 -c 'import sys; print("\n".join(sorted({format(ord(c), "x") for c in sys.stdin.read() if ord(c) > 0x7e})))'; }
uncovered() {  # text: the code points no installed font has
  local cp
  for cp in $(code_points "$1"); do
    [ -n "$(fc-list ":charset=$cp" family)" ] || printf 'U+%s ' "$cp"
  done
}
expect_eq "every character of \"$salawat\" has a font" "$(uncovered "$salawat")" ""
expect_eq "every character of the 99 Names description has a font" "$(uncovered "$names_note")" ""
expect_eq "the adhan bar's icon $bar_icon has a font" "$(uncovered "$bar_icon")" ""

expect "the program starts with its window" start_lumara glyphs
expect "the page is drawn" wait_for 120 page_drawn
sleep 2
shot() {  # name x y w h: a part of the window, kept
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  grab_png "$ARTIFACTS/$1.png" $((wx + $2)) $((wy + $3)) "$4" "$5" &&
    echo "# screenshot: $ARTIFACTS/$1.png"
}
window_click "${RAIL_TASBIH[@]}"
sleep 2
shot tasbih-dhikr-list 1030 20 320 860
window_click "${RAIL_NAMES[@]}"
sleep 2
shot names-description 250 20 760 260
# Keys that reach the page rather than a control would scroll it: the rail is clicked from the top.
window_click 1180 860
xdotool key Home
sleep 0.5
window_click "${RAIL_QIBLA[@]}"
sleep 2
shot qibla-compass-button 250 20 760 860
cp "$WORK"/run-*.log "$ARTIFACTS/" 2>/dev/null
finish "glyphs"
