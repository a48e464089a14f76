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
RAIL_HADITH=(125 295)
RAIL_BOOKMARKS=(125 559)
BM_TAB_HADITH=(365 170)
BM_ROW2_REMOVE=(973 238)
HAD_SEARCH=(582 142)

VERSES='[{"s":2,"a":255,"label":"Al-Baqarah","text":"Allah — there is no deity except Him"},{"s":36,"a":1,"label":"Ya-Sin","text":""}]'
VERSE_KEPT='[{"s":2,"a":255,"label":"Al-Baqarah","text":"Allah — there is no deity except Him"}]'
HADITH='[{"coll":"bukhari","num":1,"text":"Actions are judged by intentions"},{"coll":"Sunan Abi Dawud","num":"302","name":"Sunan Abi Dawud 302","grade":"Hasan","grader":"Al-Albani","text":"Prayer in congregation"}]'
HADITH_KEPT='[{"coll":"bukhari","num":1,"text":"Actions are judged by intentions"}]'
DUAS='["sayyid-al-istighf-r"]'

# The web view's copy of a local-storage key (WebKit keeps the values as UTF-16 text).
local_storage_is() {  # key value
  local file="$XDG_DATA_HOME/com.orvanta.lumara/webview/localstorage/lumara_app_0.localstorage"
  [ -f "$file" ] || return 1
  local want
  want=$(printf '%s' "$2" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F')
  [ "$(sqlite3 -cmd ".timeout 5000" "$file" "SELECT hex(value) FROM ItemTable WHERE key='$1'" 2>/dev/null)" == "$want" ]
}
kv_is() { [ "$(kv "$1")" == "$2" ]; }
sql_quote() { printf "'%s'" "${1//\'/\'\'}"; }

# --- 1. bookmarks in searches.db reach the screen -----------------------------------------------
use_home bookmarks
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
  INSERT INTO kv VALUES('lumara_bm', $(sql_quote "$VERSES"));
  INSERT INTO kv VALUES('lumara_hadith_bm', $(sql_quote "$HADITH"));
  INSERT INTO kv VALUES('lumara_dua_bm', $(sql_quote "$DUAS"));"
expect "the program starts" start_lumara bookmarks
expect "the page restores the verse bookmarks from searches.db" wait_for 120 local_storage_is lumara_bm "$VERSES"
sleep 2
window_click "${RAIL_BOOKMARKS[@]}"
sleep 2
screenshot bookmarks-verses
window_click "${BM_ROW2_REMOVE[@]}"
expect "removing a verse on the Bookmarks screen reaches the host" wait_for 30 kv_is lumara_bm "$VERSE_KEPT"
sleep 1
screenshot bookmarks-verse-removed
window_click "${BM_TAB_HADITH[@]}"
sleep 1
screenshot bookmarks-hadith
window_click "${BM_ROW2_REMOVE[@]}"
expect "removing a hadith on the Hadith tab reaches the host" wait_for 30 kv_is lumara_hadith_bm "$HADITH_KEPT"

# The Hadith screen: its chapter list (or, offline, its failure text), then a search typed by a user.
window_click "${RAIL_HADITH[@]}"
sleep 3
screenshot hadith-chapters
window_click "${HAD_SEARCH[@]}"
xdotool type --delay 40 "patience"
xdotool key Return
sleep 3
screenshot hadith-search

menu_choose "$LUMARA" 3  # "Quit Lumara"
expect "\"Quit Lumara\" ends the program" wait_for 30 gone "$PROG"

# --- 2. the web view's storage is lost; searches.db keeps the bookmarks ---------------------------
rm -rf "$XDG_DATA_HOME/com.orvanta.lumara/webview"
expect_eq "searches.db keeps the verse bookmark" "$(kv lumara_bm)" "$VERSE_KEPT"
expect "the program starts again" start_lumara bookmarks
expect "the verse bookmark is restored into the new storage" wait_for 120 local_storage_is lumara_bm "$VERSE_KEPT"
expect "the hadith bookmark is restored" wait_for 30 local_storage_is lumara_hadith_bm "$HADITH_KEPT"
expect "the du'a bookmark is restored" wait_for 30 local_storage_is lumara_dua_bm "$DUAS"
sleep 2
window_click "${RAIL_BOOKMARKS[@]}"
sleep 2
screenshot bookmarks-after-restart
window_click "${BM_TAB_HADITH[@]}"
sleep 1
screenshot bookmarks-hadith-after-restart

menu_choose "$LUMARA" 3
expect "\"Quit Lumara\" ends the program again" wait_for 30 gone "$PROG"
finish "bookmarks desktop test"
