#!/usr/bin/env bash
# Arabic lines in the real window, in both themes: Today's Bismillah keeps its marks out of the
# English line under it (measured in the pixels: the Arabic's gold ink against the English line's
# ink), and the screens with long Arabic (Āyat al-Kursī in the reader, in Du'as and in Bookmarks,
# the 99 Names) are kept as screenshots. Then manual times with the offline city note.
#   bash arabic_test.sh LUMARA ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
ARTIFACTS="$2/arabic"
source "$(dirname "$0")/lib.sh"
start_session_services
xset r off 2>/dev/null

# Where the controls stand in the 1360 x 900 window.
RAIL_TODAY=(125 193)
RAIL_QURAN=(125 227)
RAIL_DUAS=(125 329)
RAIL_NAMES=(125 396)
RAIL_BOOKMARKS=(125 559)
RAIL_REFERENCES=(125 129)
FIRST_HEART=(966 268)
QUESTION=(548 450)
BM_DUAS_TAB=(437 170)
SEARCH_BOX=(593 144)
FIRST_RESULT=(630 336)
THEME_BTN=(199 55)
# Today's hero: the Bismillah and the English line under it, above the date line.
HERO=(250 0 760 100)

use_home arabic
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
  INSERT INTO kv VALUES('lumara_bismillah','0');"

kv_is() { [ "$(kv "$1")" == "$2" ]; }
shot() {  # name x y w h: a part of the window, kept
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  import -window root -crop "$4x$5+$((wx + $2))+$((wy + $3))" +repage "$ARTIFACTS/$1.png" &&
    echo "# screenshot: $ARTIFACTS/$1.png"
}
to_top() {
  window_click 1180 860
  xdotool key Home
  sleep 0.5
}

# The rows of the hero: the lowest row of the Arabic's gold ink and the first row of the English
# line's ink (grey-green), as "ARABIC_BOTTOM ENGLISH_TOP". Gold: red well above blue; the English
# line: green above red, lighter than the dark ground or darker than the light one.
hero_rows() {  # png theme
  convert "$1" ppm:- | python3 "$(dirname "$0")/hero_ink.py" "$2"
}
# The hero drawn twice alike half a second apart: the screen has finished rising into place.
hero_still() {
  shot hero-a "${HERO[@]}" >/dev/null
  sleep 0.5
  shot hero-b "${HERO[@]}" >/dev/null
  cmp -s "$ARTIFACTS/hero-a.png" "$ARTIFACTS/hero-b.png"
}
check_hero() {  # theme
  local arabic english
  wait_for 30 hero_still
  rm -f "$ARTIFACTS/hero-a.png" "$ARTIFACTS/hero-b.png"
  shot "today-hero-$1" "${HERO[@]}"
  read -r arabic english < <(hero_rows "$ARTIFACTS/today-hero-$1.png" "$1")
  echo "# $1: the Bismillah's ink ends at row $arabic, the English line's ink starts at row $english"
  expect "the English line is found under the Bismillah ($1)" test "$english" -gt 0
  expect "the Bismillah's marks stay above the English line ($1)" test "$arabic" -lt "$((english - 1))"
}

expect "the program starts with its window" start_lumara arabic
expect "the page is drawn" wait_for 120 page_drawn
sleep 2
check_hero dark

# The reader at Āyat al-Kursī (2:255): a search for a word of it, then its first result.
open_kursi() {
  window_click "${RAIL_QURAN[@]}"
  sleep 2
  window_click "${SEARCH_BOX[@]}"
  xdotool key ctrl+a
  xdotool type --delay 120 'somnolence'
  xdotool key Return
  sleep 3
  window_click "${FIRST_RESULT[@]}"
  sleep 3
}
open_kursi
shot reader-2-255-dark 250 240 760 580

to_top
window_click "${RAIL_DUAS[@]}"
sleep 2
shot duas-kursi-dark 250 150 760 700
# Its heart keeps Āyat al-Kursī (the first card) among the bookmarked du'as.
window_click "${FIRST_HEART[@]}"
expect "Āyat al-Kursī is bookmarked" wait_for 10 kv_is lumara_dua_bm '["protection"]'
to_top
window_click "${RAIL_BOOKMARKS[@]}"
sleep 2
window_click "${BM_DUAS_TAB[@]}"
sleep 2
shot bookmarks-kursi-dark 250 100 760 750
to_top
window_click "${RAIL_NAMES[@]}"
sleep 2
shot names-dark 250 0 760 700

# References without a key: the Qur'an cards of the verses found (15:47 among them, wrapped), each
# with its Arabic from the card's right edge; kept as the column's first screens.
answers_shown() {  # the Qur'an column's heading has replaced the empty area under the question
  shot refs-now 250 480 760 120 >/dev/null
  [ "$(convert "$ARTIFACTS/refs-now.png" -colorspace Gray -format '%[fx:maxima>0.5]' info:)" == 1 ]
}
references() {  # theme
  to_top
  window_click "${RAIL_REFERENCES[@]}"
  sleep 2
  window_click "${QUESTION[@]}"
  xdotool key ctrl+a
  xdotool type --delay 40 'brothers on thrones facing each other, my face turned to the Creator of the heavens'
  xdotool key Return
  expect "the references are listed ($1)" wait_for 90 answers_shown
  rm -f "$ARTIFACTS/refs-now.png"
  sleep 2
  shot "references-quran-$1" 250 450 760 450
  window_click 700 650
  xdotool key Page_Down
  sleep 1
  shot "references-quran-$1-2" 250 0 760 900
}
references dark

for theme in light; do
  window_click "${THEME_BTN[@]}"
  expect "the light theme reaches the host" wait_for 10 kv_is lumara_theme "$theme"
  sleep 1
  to_top
  window_click "${RAIL_NAMES[@]}"
  sleep 4
  shot names-light 250 0 760 700
  to_top
  window_click "${RAIL_DUAS[@]}"
  sleep 2
  shot duas-kursi-light 250 150 760 700
  to_top
  window_click "${RAIL_BOOKMARKS[@]}"
  sleep 2
  window_click "${BM_DUAS_TAB[@]}"
  sleep 2
  shot bookmarks-kursi-light 250 100 760 750
  to_top
  open_kursi
  shot reader-2-255-light 250 240 760 580
  references light
  to_top
  window_click "${RAIL_TODAY[@]}"
  sleep 2
  check_hero light
done

cp "$WORK"/run-*.log "$ARTIFACTS/" 2>/dev/null
finish "Arabic lines"
