#!/usr/bin/env bash
# The devotional screens in the real window: filter the du'as and heart one (it reaches the host's
# copy of the bookmarks and shows under Bookmarks), count a tasbih to its target, see the 99 Names in
# their moving frame, and open a charity card in the (stand-in) browser.
#   bash devotional_test.sh LUMARA ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
ARTIFACTS="$2/devotional"
source "$(dirname "$0")/lib.sh"
start_session_services

# Where the controls stand in the 1360 x 900 window (rail entries, the category select, the first
# card's heart under "Forgiveness", the tasbih counter, the first charity card).
RAIL_DUAS=(125 329)
RAIL_TASBIH=(125 363)
RAIL_NAMES=(125 396)
RAIL_BOOKMARKS=(125 559)
RAIL_GIVE=(125 593)
DUA_SELECT=(514 195)
FIRST_HEART=(966 268)
COUNTER=(630 358)
FIRST_CARD=(376 295)
THEME_BTN=(199 55)

# Parts of the page that other screens provide; until they are in the page those steps are skipped.
PAGE_DIR="$(dirname "$LUMARA")"
while [ "$PAGE_DIR" != / ] && [ ! -f "$PAGE_DIR/prototype/lumara-prototype.html" ]; do PAGE_DIR="$(dirname "$PAGE_DIR")"; done
PAGE_FILE="$PAGE_DIR/prototype/lumara-prototype.html"
has_in_page() { [ -f "$PAGE_FILE" ] && grep -q "$1" "$PAGE_FILE"; }

expect "the program starts with its window" start_lumara devotional
expect "the page is drawn" wait_for 120 page_drawn
sleep 2

# Keys that reach the page rather than a control would scroll it; every step starts at the top.
to_top() {
  window_click 1180 860
  xdotool key Home
  sleep 0.5
}

# Du'as: choose "Forgiveness" (the ninth option) in the category select, then heart the first card.
# A click opens the select's menu (GTK), where arrow keys move down the options and Return chooses.
window_click "${RAIL_DUAS[@]}"
sleep 1
screenshot duas
# Both themes: the first card, Āyat al-Kursī, keeps its Arabic inside the card.
theme_is() { [ "$(kv lumara_theme)" == "$1" ]; }
window_click "${THEME_BTN[@]}"
expect "the light theme reaches the host" wait_for 10 theme_is light
sleep 1
screenshot duas-light
window_click "${THEME_BTN[@]}"
expect "the dark theme is back" wait_for 10 theme_is dark
sleep 1
window_click "${DUA_SELECT[@]}"
# Keys sent once its list is open reach the list in order (it holds the keyboard from then on).
expect "the category picker opens its list" wait_for 20 combo_open
sleep 1
screenshot duas-select
xdotool key --delay 150 Down Down Down Down Down Down Down Down Return
wait_for 20 not combo_open
sleep 1
screenshot duas-forgiveness
if has_in_page 'function toggleDuaBmEl'; then
  window_click "${FIRST_HEART[@]}"
  dua_bm_stored() { [ "$(kv lumara_dua_bm)" == '["sayyid-al-istighf-r"]' ]; }
  expect "the hearted du'a reaches the host's bookmarks" wait_for 10 dua_bm_stored
  to_top
  window_click "${RAIL_BOOKMARKS[@]}"
  sleep 2
  screenshot bookmarks
else
  echo "# skipped: the du'a bookmark store is not part of this page yet"
fi

# Tasbih: row 1 counts to its target of 33.
to_top
window_click "${RAIL_TASBIH[@]}"
sleep 1
read -r wx wy _ _ < <(geometry_of "$W")
xdotool mousemove $((wx + COUNTER[0])) $((wy + COUNTER[1])) sleep 1
for _ in $(seq 33); do xdotool click 1; sleep 0.15; done
screenshot tasbih-33

# The 99 Names in their frame; the ribbon moves between two pictures.
to_top
window_click "${RAIL_NAMES[@]}"
sleep 2
screenshot names-1
read -r wx wy _ _ < <(geometry_of "$W")
grab_png "$WORK/ribbon-a.png" $((wx + 260)) $((wy + 235)) 740 50
sleep 2
grab_png "$WORK/ribbon-b.png" $((wx + 260)) $((wy + 235)) 740 50
screenshot names-2
expect "the ribbon moves" not cmp -s "$WORK/ribbon-a.png" "$WORK/ribbon-b.png"
# The Names' transliterations, whole, in the light theme too.
window_click "${THEME_BTN[@]}"
expect "the light theme reaches the host" wait_for 10 theme_is light
sleep 1
screenshot names-light
window_click "${THEME_BTN[@]}"
expect "the dark theme is back" wait_for 10 theme_is dark
sleep 1

# Charity: a card opens its page in the browser.
to_top
window_click "${RAIL_GIVE[@]}"
sleep 1
screenshot give
if has_in_page 'open_url'; then
  window_click "${FIRST_CARD[@]}"
  expect "the charity page reaches the browser" \
    wait_for 15 grep -qx 'https://www.islamic-relief.org/donate/' "$OPENED"
else
  echo "# skipped: openExternal does not reach the host in this page yet"
fi

finish "devotional screens"
