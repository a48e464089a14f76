#!/usr/bin/env bash
# The References screen in the real window, without an AI key: a user opens the screen, types a
# question and presses Enter; the verses (and hadith, where the local database has them) come from
# the local databases with the note, nothing is saved, and a verse's heart bookmarks it.
#   bash references_test.sh LUMARA ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
ARTIFACTS="$2"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services

# Points in the 1360x900 window: the rail's "References", the question field, the first verse's heart.
REFER_X=125 REFER_Y=129
QUESTION_X=548 QUESTION_Y=450
HEART_X=586 HEART_Y=623

# An area of the window (x y width height, in window pixels) differs between two screenshots.
answers_changed_at() {  # before after x y width height
  local wx wy ww wh diff
  read -r wx wy ww wh < <(geometry_of "$W")
  diff=$(compare -metric AE -crop "${5}x${6}+$((wx + $3))+$((wy + $4))" "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  [ "${diff%.*}" -gt 10000 ] 2>/dev/null
}
# The answers area (below the question row).
answers_changed() { answers_changed_at "$1" "$2" 400 480 600 380; }
answers_shown() {
  grab_png "$WORK/now.png" 2>/dev/null && answers_changed "$ARTIFACTS/references-screen.png" "$WORK/now.png"
}
searches_saved() { sqlite3 -cmd ".timeout 5000" "$DB" "SELECT count(*) FROM search_cache" 2>/dev/null; }

# The page has painted its rail (dark) where a window still loading is blank (light).
painted() {
  local wx wy ww wh level
  read -r wx wy ww wh < <(geometry_of "$W")
  grab_png "$WORK/now.png" 2>/dev/null || return 1
  level=$(convert "$WORK/now.png" -format "%[fx:int(255*p{$((wx + 100)),$((wy + 700))}.intensity)]" info: 2>/dev/null)
  [ -n "$level" ] && [ "$level" -lt 100 ]
}
on_references() {  # the screen's key row (a framed card) is where the Today screen has none
  grab_png "$WORK/now.png" 2>/dev/null && [ -f "$WORK/today.png" ] &&
    answers_changed_at "$WORK/today.png" "$WORK/now.png" 400 300 560 120
}

expect "the program starts and maps its window" start_lumara refs
expect "the page has loaded" wait_for 120 painted
sleep 2
grab_png "$WORK/today.png"
window_click "$REFER_X" "$REFER_Y"
expect "the References screen shows" wait_for 30 on_references
sleep 1
screenshot references-screen
window_click "$QUESTION_X" "$QUESTION_Y"
# Without a window manager the window gets the keyboard only when asked.
xdotool windowfocus --sync "$W"
xdotool type --delay 40 "What do the texts say about the punishment of the grave?"
xdotool key Return
expect "the answers area shows the retrieved references" wait_for 60 answers_shown
sleep 1
screenshot references-no-key
expect_eq "without a key nothing is saved" "$(searches_saved)" "0"

# The heart of the first verse keeps it in the bookmarks, which the host mirrors into searches.db.
# (Until the bookmark stores are part of this build the heart is a stand-in that keeps nothing.)
if grep -q '^function toggleRefVerse() {}' "$(dirname "$0")/../../page/hadith/hadith.js"; then
  echo "skip - the verse bookmarks are not part of this build yet"
else
  window_click "$HEART_X" "$HEART_Y"
  bookmarked() { kv lumara_bm | grep -q "Qur'an [0-9]*:[0-9]*"; }
  expect "the first verse's heart bookmarks a verse from the local database" wait_for 20 bookmarked
  echo "# bookmarks: $(kv lumara_bm)"
  screenshot references-bookmarked
fi

menu_choose "$LUMARA" 3  # "Quit Lumara"
expect "\"Quit Lumara\" ends the program" wait_for 30 gone "$PROG"
finish "references desktop test"
