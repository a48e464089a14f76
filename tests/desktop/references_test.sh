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
HEART_X=592 HEART_Y=562

region_changed() {  # before after: the screen area of the answers differs
  local diff
  diff=$(compare -metric AE -crop 900x500+300+480 "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  [ "${diff%.*}" -gt 20000 ] 2>/dev/null
}
searches_saved() { sqlite3 -cmd ".timeout 5000" "$DB" "SELECT count(*) FROM search_cache" 2>/dev/null; }

expect "the program starts and maps its window" start_lumara refs
sleep 3
window_click "$REFER_X" "$REFER_Y"
sleep 2
screenshot references-screen
window_click "$QUESTION_X" "$QUESTION_Y"
xdotool type --delay 40 "What do the texts say about the punishment of the grave?"
xdotool key Return
sleep 6
screenshot references-no-key
expect "the answers area shows the retrieved references" region_changed "$ARTIFACTS/references-screen.png" "$ARTIFACTS/references-no-key.png"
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
