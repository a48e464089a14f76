#!/usr/bin/env bash
# Arabic lines in the real window, in both themes: Today's Bismillah keeps its marks out of the
# English line under it (measured in the pixels: the Arabic's gold ink against the English line's
# ink), and the screens with long Arabic (Āyat al-Kursī in the reader, in Du'as and in Bookmarks,
# the 99 Names) are kept as screenshots, with the reader's page view of Al-Fātiḥah (its cued first
# verse highlighted), the heads of the 99 Names and the Acknowledgements (Arabic in a letter-spaced
# label) and the Schedule form's Play switch. The right panel stands in the same place on a screen
# that scrolls and on one that does not. Then manual times with the offline city note.
#   bash arabic_test.sh LUMARA_PROBE ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
ARTIFACTS="$2/arabic"
source "$(dirname "$0")/lib.sh"
start_session_services
xset r off 2>/dev/null

# Where the controls stand in the 1360 x 900 window.
RAIL_TODAY=(125 193)
RAIL_QURAN=(125 227)
RAIL_SCHEDULE=(125 257)
RAIL_DUAS=(125 329)
RAIL_NAMES=(125 396)
RAIL_BOOKMARKS=(125 559)
RAIL_ABOUT=(125 615)
RAIL_REFERENCES=(125 129)
FIRST_HEART=(966 268)
QUESTION=(548 450)
BM_DUAS_TAB=(437 170)
SEARCH_BOX=(593 144)
FIRST_RESULT=(630 406)
# The reader's view picker and the panel's first surah, Al-Fātiḥah.
VIEW_SELECT=(808 286)
FIRST_SURAH=(1168 207)
THEME_BTN=(199 55)
# Today's hero: the Bismillah and the English line under it, above the date line.
HERO=(250 0 760 100)

use_home arabic
mkdir -p "$(dirname "$DB")"
# Typed times for when manual times are switched on.
sqlite3 "$DB" "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
  INSERT INTO kv VALUES('lumara_bismillah','0');
  INSERT INTO kv VALUES('lumara_times','{\"Fajr\":\"05:01\",\"Dhuhr\":\"12:02\",\"Asr\":\"15:03\",\"Maghrib\":\"18:04\",\"Isha\":\"19:35\"}');"

shot() {  # name x y w h: a part of the window, kept
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  grab_png "$ARTIFACTS/$1.png" $((wx + $2)) $((wy + $3)) "$4" "$5" &&
    echo "# screenshot: $ARTIFACTS/$1.png"
}
# "INK_ROWS RED_PIXELS" of the part, counted up to the limits (see ink_rows.py; Debian's own
# interpreter, which starts at once where a version manager's may take seconds on a loaded machine).
ink() {  # rows red x y w h
  window_grab "$WORK/ink.ppm" "${@:3}" && /usr/bin/python3 "$(dirname "$0")/ink_rows.py" "$1" "$2" < "$WORK/ink.ppm"
}
inked() {  # rows x y w h: at least that many rows of the part hold ink
  local rows
  read -r rows _ < <(ink "$1" 0 "${@:2}")
  [ "${rows:-0}" -ge "$1" ]
}
red_shown() {  # x y w h: the part holds red (warning) text
  local red
  read -r _ red < <(ink 0 50 "$@")
  [ "${red:-0}" -ge 50 ]
}

# The screens' column, between the rail and the settings panel.
MAIN=(250 0 760 900)
# The part of the column watched for rest: its lower half, below Today's ticking countdown (at the
# top of the column, or, scrolled to the end, above this half). The 99 Names' border flows without
# pause: on that screen only the tiles within it are watched.
LOWER=(250 450 760 450)
NAME_TILES=(310 280 630 400)
STILL=("${LOWER[@]}")
to_top() {
  window_click 1180 860
  xdotool key Home
  settle 30 "${STILL[@]}"
}
# The column scrolled to its end with the wheel (over the column: no click lands on a control).
to_column_end() {
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  xdotool mousemove $((wx + 440)) $((wy + 700)) click --repeat 80 --delay 30 5
  settle 60 "${STILL[@]}"
}
# Opens a screen from the rail: once its column has changed and come to rest.
open_screen() {  # x y (of the rail item) [x y w h: the part watched for rest on that screen]
  to_top
  mark_part "${MAIN[@]}"
  window_click "$1" "$2"
  STILL=("${LOWER[@]}")
  [ $# -eq 6 ] && STILL=("${@:3}")
  wait_for 30 part_changed "${MAIN[@]}" && settle 60 "${STILL[@]}"
}

# The rows of the hero: the lowest row of the Arabic's gold ink and the first row of the English
# line's ink (grey-green), as "ARABIC_BOTTOM ENGLISH_TOP". Gold: red well above blue; the English
# line: green above red, lighter than the dark ground or darker than the light one.
hero_rows() {  # png theme
  convert "$1" ppm:- | python3 "$(dirname "$0")/hero_ink.py" "$2"
}
# The hero drawn twice alike half a second apart, with both lines' ink: the screen has finished
# rising into place, and the page's fonts have come (a text waiting for its web font is not drawn at
# all, and a blank hero is as still as a finished one).
hero_still() {  # theme
  local arabic english
  shot hero-a "${HERO[@]}" >/dev/null
  nap 0.5
  shot hero-b "${HERO[@]}" >/dev/null
  cmp -s "$ARTIFACTS/hero-a.png" "$ARTIFACTS/hero-b.png" || return 1
  read -r arabic english < <(hero_rows "$ARTIFACTS/hero-b.png" "$1")
  [ "${arabic:--1}" -ge 0 ] && [ "${english:-0}" -gt 0 ]
}
check_hero() {  # theme
  local arabic english
  wait_for 30 hero_still "$1"
  rm -f "$ARTIFACTS/hero-a.png" "$ARTIFACTS/hero-b.png"
  shot "today-hero-$1" "${HERO[@]}"
  read -r arabic english < <(hero_rows "$ARTIFACTS/today-hero-$1.png" "$1")
  echo "# $1: the Bismillah's ink ends at row $arabic, the English line's ink starts at row $english"
  expect "the English line is found under the Bismillah ($1)" test "$english" -gt 0
  expect "the Bismillah's marks stay above the English line ($1)" test "$arabic" -lt "$((english - 1))"
}

# Today with no connection: a typed city says that finding a place needs one (in red, in the
# timetable card, under the place's name), and the note goes once manual times show there. Only the
# note's own box is searched for red: gold text elsewhere is drawn with reddish fringes. The note, the
# card and the panel's switch are found where the page has laid them out by then (the column's end,
# reached with the wheel, depends on what below the card has been drawn).
CITY_BOX=(1180 150)
# "X Y W H" of the first element the page's selector finds, in the window as laid out now, or nothing
# when it is not shown; clipped to the window's 900 rows.
element_box() {  # selector
  probe_eval 10 "const el = document.querySelector('$1');
    if (!el || !el.getClientRects().length) return '';
    const r = el.getBoundingClientRect(), top = Math.max(0, r.top), bottom = Math.min(innerHeight, r.bottom);
    return bottom <= top ? '' : [r.left, top, r.width, bottom - top].map(Math.round).join(' ')" | jq -r .
}
# The note's box holds red (its text), once it shows; NOTE_BAND is then that box.
note_red() {
  local box
  box=$(element_box '#cityNote')
  [ -n "$box" ] || return 1
  read -r -a NOTE_BAND <<<"$box"
  red_shown "${NOTE_BAND[@]}"
}
# The note is gone and where it stood holds no red.
note_gone() { [ -z "$(element_box '#cityNote')" ] && not red_shown "${NOTE_BAND[@]}"; }
# A click on the settings panel's "Set times manually" switch, where it stands now (lower while the
# panel shows the note too).
click_manual_switch() {
  local x y
  read -r x y < <(probe_eval 10 'const row = [...document.querySelectorAll("#panelBody .prow")].find((r) => r.firstChild.textContent === "Set times manually");
    const r = row.querySelector(".switch").getBoundingClientRect();
    return Math.round(r.left + r.width / 2) + " " + Math.round(r.top + r.height / 2)' | jq -r .)
  [ -n "$y" ] && window_click "$x" "$y"
}
city_note() {  # theme
  local card
  to_column_end
  if kv_is lumara_manual 1; then  # times from the place again, so that the note can show over them
    click_manual_switch
    expect "manual times are off ($1)" wait_for 20 kv_is lumara_manual 0
  fi
  window_click "${CITY_BOX[@]}"
  xdotool key ctrl+a
  xdotool type --delay 60 'Leeds'
  xdotool key Return
  expect "the city note shows in the timetable card ($1)" wait_for 90 note_red
  read -r -a card <<<"$(element_box '.pframe')"
  settle 30 "${card[@]}"
  shot "today-city-note-$1" "${card[@]}"
  click_manual_switch
  expect "manual times are on ($1)" wait_for 20 kv_is lumara_manual 1
  expect "the city note goes once manual times show ($1)" wait_for 30 note_gone
  read -r -a card <<<"$(element_box '.pframe')"
  settle 30 "${card[@]}"
  shot "today-manual-times-$1" "${card[@]}"
}

expect "the program starts with its window" start_lumara arabic
expect "the page is drawn" wait_for 120 page_drawn
expect "the page answers the probe" probe_ready 60
check_hero dark
city_note dark

# The reader's frame, its text, and the first row of a search's results.
READER=(250 310 760 510)
READER_TEXT=(300 330 650 470)
RESULT_ROW=(300 380 650 50)
# The reader's page view of Al-Fātiḥah, with its first verse cued: the highlight holds بِسْمِ and
# the kasra under it (kept as a screenshot). The view picker opens its list, where one step down is
# the page view and one step up the verses again.
choose_view() {  # key
  mark_part "${READER_TEXT[@]}"
  window_click "${VIEW_SELECT[@]}"
  wait_for 10 combo_open
  xdotool key --delay 150 "$1" Return
  wait_for 10 not combo_open
  wait_for 60 part_changed "${READER_TEXT[@]}" && settle 60 "${READER[@]}"
}
page_view() {  # theme
  window_click "${FIRST_SURAH[@]}"
  settle 60 "${READER[@]}"
  choose_view Down
  expect "the page view is drawn ($1)" inked 60 "${READER_TEXT[@]}"
  shot "reader-page-view-$1" 255 318 735 240
  choose_view Up
}

# The reader at Āyat al-Kursī (2:255): a search for a word of it, then its first result, clicked
# once the results have replaced what the reader showed; kept once the verse has come to rest.
open_kursi() {  # theme
  open_screen "${RAIL_QURAN[@]}"
  page_view "$1"
  window_click "${SEARCH_BOX[@]}"
  xdotool key ctrl+a
  xdotool type --delay 120 'somnolence'
  mark_part "${READER_TEXT[@]}"
  xdotool key Return
  expect "the reader's text changes for the search ($1)" wait_for 60 part_changed "${READER_TEXT[@]}"
  expect "the first result is listed ($1)" wait_for 60 inked 10 "${RESULT_ROW[@]}"
  settle 30 "${READER_TEXT[@]}"
  mark_part "${READER_TEXT[@]}"
  window_click "${FIRST_RESULT[@]}"
  expect "the verse opens ($1)" wait_for 60 part_changed "${READER_TEXT[@]}"
  expect "the reader is filled with the surah ($1)" wait_for 90 inked 300 "${READER_TEXT[@]}"
  settle 60 "${READER[@]}"
  shot "reader-2-255-$1" "${READER[@]}"
}

# References without a key list the verses the local Qur'an finds for the question's words (each
# word's first verses in turn, 12 at most): a question whose first word finds the verse first shows
# its card at the top of the column; "originator" finds 6 verses and "inclining" 6:79 as its sixth,
# so that 6:79 is the twelfth, at the column's end, reached with the wheel.
ANSWERS=(250 450 760 450)
CARDS=(270 500 340 380)
ask() {  # question theme
  window_click "${QUESTION[@]}"
  xdotool key ctrl+a
  xdotool type --delay 40 "$1"
  mark_part "${CARDS[@]}"
  xdotool key Return
  expect "the answer replaces what was shown ($2: $1)" wait_for 60 part_changed "${CARDS[@]}"
  expect "the Qur'an cards are listed ($2: $1)" wait_for 90 inked 100 "${CARDS[@]}"
  settle 60 "${STILL[@]}"
}
references() {  # theme
  open_screen "${RAIL_REFERENCES[@]}"
  ask 'resentment' "$1"
  shot "references-15-47-$1" "${ANSWERS[@]}"
  ask 'handhold' "$1"
  shot "references-31-22-$1" "${ANSWERS[@]}"
  ask 'originator inclining' "$1"
  to_column_end
  shot "references-6-79-$1" 250 300 760 600
}

# The right panel's left border, as the window's column it stands in: the strongest vertical edge in
# a band of the gap before the panel (its text starts 19 px inside it, beyond the band).
PANEL_BAND=(995 50 42 100)
panel_x() {
  window_grab "$WORK/panel.ppm" "${PANEL_BAND[@]}" &&
    echo $((PANEL_BAND[0] + $(/usr/bin/python3 "$(dirname "$0")/panel_edge.py" < "$WORK/panel.ppm")))
}
# The 99 Names (shown) and the Acknowledgements scroll, the Schedule without schedules does not: the
# window's scroll bar comes and goes between them, and the panel stays put. The heads of the two
# screens with Arabic in their labels and the schedule form are kept on the way.
panel_stays() {  # theme
  local names about schedule
  names=$(panel_x)
  open_screen "${RAIL_ABOUT[@]}"
  shot "about-head-$1" 250 15 760 135
  about=$(panel_x)
  open_screen "${RAIL_SCHEDULE[@]}"
  shot "schedule-play-$1" 255 225 735 130
  schedule=$(panel_x)
  echo "# $1: the panel's left border at x $names (99 Names), $about (Acknowledgements), $schedule (Schedule)"
  expect_eq "the right panel stands still between the 99 Names and the Acknowledgements ($1)" "$about" "$names"
  expect_eq "the right panel stands still between a long screen and a short one ($1)" "$schedule" "$names"
}

check_screens() {  # theme
  open_kursi "$1"
  open_screen "${RAIL_DUAS[@]}"
  shot "duas-kursi-$1" 250 150 760 700
  if [ "$1" == dark ]; then
    # Its heart keeps Āyat al-Kursī (the first card) among the bookmarked du'as.
    window_click "${FIRST_HEART[@]}"
    expect "Āyat al-Kursī is bookmarked" wait_for 10 kv_is lumara_dua_bm '["protection"]'
  fi
  open_screen "${RAIL_BOOKMARKS[@]}"
  mark_part "${MAIN[@]}"
  window_click "${BM_DUAS_TAB[@]}"
  wait_for 30 part_changed "${MAIN[@]}" && settle 60 "${STILL[@]}"
  shot "bookmarks-kursi-$1" 250 100 760 750
  open_screen "${RAIL_NAMES[@]}" "${NAME_TILES[@]}"
  shot "names-$1" 250 0 760 700
  shot "names-head-$1" 250 15 760 135
  panel_stays "$1"
  references "$1"
}
check_screens dark

window_click "${THEME_BTN[@]}"
expect "the light theme reaches the host" wait_for 10 kv_is lumara_theme light
check_screens light
open_screen "${RAIL_TODAY[@]}"
check_hero light
city_note light

cp "$WORK"/run-*.log "$ARTIFACTS/" 2>/dev/null
finish "Arabic lines"
