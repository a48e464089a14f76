#!/usr/bin/env bash
# The Bookmarks and Hadith screens in the real window: bookmarks kept in searches.db show on the
# Bookmarks screen with the rail's badge, a click there reaches the host, the Hadith screen answers a
# click and a search, and after "Quit Lumara" and the loss of the web view's storage the bookmarks
# come back at the next start. Runs as: bash bookmarks_test.sh LUMARA ARTIFACT_DIR
set -u
LUMARA="$(realpath "$1")"
ARTIFACTS="$2"
source "$(dirname "$0")/lib.sh"
start_session_services

# Points of the 1360x900 window that a user clicks (the rail, then the screens' own controls).
RAIL_HADITH=(110 288)
RAIL_BOOKMARKS=(110 547)
BM_TAB_HADITH=(365 170)
BM_ROW2_REMOVE=(973 238)
HAD_SEARCH=(582 142)
THEME_BUTTON=(200 55)
# Parts of the Hadith screen (x y w h): the search box's edges clear of its text and its clear
# button, and the chapters below it.
HAD_BOX_EDGE=(620 112 200 56)
HAD_LIST=(256 176 640 120)

VERSES='[{"s":2,"a":255,"label":"Al-Baqarah","text":"Allah — there is no deity except Him"},{"s":36,"a":1,"label":"Ya-Sin","text":""}]'
VERSE_KEPT='[{"s":2,"a":255,"label":"Al-Baqarah","text":"Allah — there is no deity except Him"}]'
HADITH='[{"coll":"bukhari","num":1,"text":"Actions are judged by intentions"},{"coll":"Sunan Abi Dawud","num":"302","name":"Sunan Abi Dawud 302","grade":"Hasan","grader":"Al-Albani","text":"Prayer in congregation"}]'
HADITH_KEPT='[{"coll":"bukhari","num":1,"text":"Actions are judged by intentions"}]'
DUAS='["sayyid-al-istighf-r"]'

# The brightness (mean of red, green and blue, 0-255) of the window's ground at a point left bare.
ground_level() {
  local wx wy ww wh
  read -r wx wy ww wh < <(geometry_of "$W")
  screen_pixels $((wx + 1100)) $((wy + 850)) | awk '{ print int(($1 + $2 + $3) / 3) }'
}
painted() {  # light | dark
  local level
  level=$(ground_level)
  [ -n "$level" ] || return 1
  if [ "$1" == light ]; then [ "$level" -gt 150 ]; else [ "$level" -lt 90 ]; fi
}
# On a loaded machine the web view handles a click and paints it long after. A click on the theme
# button comes after the clicks of a step: once its choice is in searches.db and the window shows the
# new theme, everything before it was handled and painted, and the screenshot can be taken.
settled() {  # the theme the click turns to
  window_click "${THEME_BUTTON[@]}"
  xdotool mousemove 0 0  # no tooltip over the screenshot
  if ! wait_for 120 kv_is lumara_theme "$1"; then
    fail "the page handles the clicks (theme $1)"
    unsettled_report "$1"
  fi
  wait_for 120 painted "$1" || fail "the window paints the $1 theme"
}
# What the window showed when a click was not handled: the screen, the windows on it, the stored
# theme, the program's log and the state of its processes.
unsettled_report() {  # theme
  screenshot "bookmarks-unsettled-$1-$SECONDS"
  echo "# the window at $(geometry_of "$W"); the stored theme: [$(kv lumara_theme)]; windows on screen:"
  for w in $(xsearch --onlyvisible --name ''); do
    echo "#   $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" at $(geometry_of "$w")"
  done
  grep -v '^ALSA lib\|^AL lib' "$WORK/run-bookmarks.log" | tail -20 | sed 's/^/# log: /'
  # A web process that is gone, stopped or spinning tells a stalled page from a click that went astray.
  for pass in now "5 s later"; do
    [ "$pass" == now ] || sleep 5
    echo "# the program's processes $pass (pid, state, processor time, wait channel, name):"
    ps -o pid=,stat=,time=,wchan:24=,comm= -p "$PROG" --ppid "$PROG" | sed 's/^/#   /'
  done
}
sql_quote() { printf "'%s'" "${1//\'/\'\'}"; }

# --- 1. bookmarks in searches.db reach the screen -----------------------------------------------
use_home bookmarks
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
  INSERT INTO kv VALUES('lumara_bm', $(sql_quote "$VERSES"));
  INSERT INTO kv VALUES('lumara_hadith_bm', $(sql_quote "$HADITH"));
  INSERT INTO kv VALUES('lumara_dua_bm', $(sql_quote "$DUAS"));"
expect "the program starts" start_lumara bookmarks
expect "the page restores the verse bookmarks from searches.db" wait_for 120 local_storage_has lumara_bm "$VERSES"
window_click "${RAIL_BOOKMARKS[@]}"
settled light
screenshot bookmarks-verses
window_click "${BM_ROW2_REMOVE[@]}"
expect "removing a verse on the Bookmarks screen reaches the host" wait_for 60 kv_is lumara_bm "$VERSE_KEPT"
window_click "${BM_TAB_HADITH[@]}"
window_click "${BM_ROW2_REMOVE[@]}"
expect "removing a hadith on the Hadith tab reaches the host" wait_for 60 kv_is lumara_hadith_bm "$HADITH_KEPT"
settled dark
screenshot bookmarks-hadith

# The Hadith screen: its chapter list (or, offline, its failure text), then a search typed by a user.
window_click "${RAIL_HADITH[@]}"
settled light
screenshot hadith-chapters
# The web view takes key presses and clicks on two queues of their own: on a loaded machine a click
# overtakes keys still waiting, and keys sent before the box has the focus go to the theme button
# clicked last (its Return turns the theme again). So the keys wait for the box's focus ring, and
# the theme click for the search's view in place of the chapters.
mark_part "${HAD_BOX_EDGE[@]}"
window_click "${HAD_SEARCH[@]}"
expect "the search box takes the focus" wait_for 60 part_changed "${HAD_BOX_EDGE[@]}"
mark_part "${HAD_LIST[@]}"
xdotool type --delay 40 "patience"
xdotool key Return
expect "the typed search runs" wait_for 120 part_changed "${HAD_LIST[@]}"
settled dark
screenshot hadith-search

menu_choose "$LUMARA" 3  # "Quit Lumara"
expect "\"Quit Lumara\" ends the program" wait_for 30 gone "$PROG"

# --- 2. the web view's storage is lost; searches.db keeps the bookmarks ---------------------------
rm -rf "$XDG_DATA_HOME/com.orvanta.lumara/webview"
expect_eq "searches.db keeps the verse bookmark" "$(kv lumara_bm)" "$VERSE_KEPT"
expect "the program starts again" start_lumara bookmarks
expect "the verse bookmark is restored into the new storage" wait_for 120 local_storage_has lumara_bm "$VERSE_KEPT"
expect "the hadith bookmark is restored" wait_for 30 local_storage_has lumara_hadith_bm "$HADITH_KEPT"
expect "the du'a bookmark is restored" wait_for 30 local_storage_has lumara_dua_bm "$DUAS"
window_click "${RAIL_BOOKMARKS[@]}"
settled light
screenshot bookmarks-after-restart
window_click "${BM_TAB_HADITH[@]}"
settled dark
screenshot bookmarks-hadith-after-restart

menu_choose "$LUMARA" 3
expect "\"Quit Lumara\" ends the program again" wait_for 30 gone "$PROG"
finish "bookmarks desktop test"
