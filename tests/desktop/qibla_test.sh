#!/usr/bin/env bash
# The Qibla screen in the real window. Runs as "bash qibla_test.sh LUMARA ARTIFACT_DIR" inside Xvfb
# and a session bus (lumara_screen_desktop_test). The location is not one of the settings kept in
# searches.db, and the city box needs the online geocoder, so the test writes a confirmed location
# into the web view's own local storage between a first start (which creates that store) and a
# second one; then it opens the Qibla screen with the mouse and reads the needle off the screen.
set -uo pipefail
LUMARA="$(realpath "$1")"
ARTIFACTS="$2"

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services

store_file() { echo "$XDG_DATA_HOME/com.orvanta.lumara/webview/localstorage/lumara_app_0.localstorage"; }
utf16_hex() { printf '%s' "$1" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F'; }
stored() {  # key value: the page's local storage holds the value
  [ -f "$(store_file)" ] || return 1
  [ "$(sqlite3 -cmd ".timeout 5000" "$(store_file)" "SELECT hex(value) FROM ItemTable WHERE key='$1'" 2>/dev/null)" == "$(utf16_hex "$2")" ]
}
stop_program() {
  kill "$PROG" 2>/dev/null
  wait "$PROG" 2>/dev/null
  wait_for 30 none_mapped "$LUMARA"
}
# The colour at (x, y) of a screenshot as "R G B".
pixel() {  # file x y
  convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)] %[fx:int(255*p{'"$2,$3"'}.g)] %[fx:int(255*p{'"$2,$3"'}.b)]' info:
}
gold() { local r g b; read -r r g b <<<"$1"; [ "$r" -gt 150 ] && [ "$g" -gt 110 ] && [ "$b" -lt 120 ] && [ $((r - b)) -gt 70 ]; }
# The point r px from (cx, cy) in the direction of a bearing (degrees clockwise from up).
toward() {  # cx cy bearing r
  awk -v cx="$1" -v cy="$2" -v b="$3" -v r="$4" 'BEGIN { a = b * 3.14159265 / 180; printf "%d %d\n", cx + r * sin(a), cy - r * cos(a) }'
}

# --- 1. a first start makes the page's store (a restored setting shows the page has written it) ----
echo "# first start"
use_home qibla
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
               INSERT INTO kv VALUES('lumara_bismillah','0')"
expect "the program starts" start_lumara qibla
expect "the page restores its settings into its local storage" wait_for 120 stored lumara_bismillah 0
stop_program

# --- 2. a confirmed location, London, as the page stores it -----------------------------------------
CITY_JSON='{"name":"London","lat":51.5074,"lon":-0.1278,"tz":"Europe/London","manual":true}'
sqlite3 -cmd ".timeout 5000" "$(store_file)" \
  "INSERT OR REPLACE INTO ItemTable(key, value) VALUES('lumara_city', X'$(utf16_hex "$CITY_JSON")')"
expect "the location is in the page's store" stored lumara_city "$CITY_JSON"

# --- 3. the Qibla screen in the window -----------------------------------------------------------
echo "# second start"
expect "the program starts again" start_lumara qibla
expect "the page has started (its settings restored)" wait_for 60 stored lumara_bismillah 0
expect "the location is still the seeded one" stored lumara_city "$CITY_JSON"
sleep 2
screenshot qibla-today
# The rail entry "Qibla" (group "Direction").
window_click "$QIBLA_RAIL_X" "$QIBLA_RAIL_Y"
# The needle turns in 0.8 s; the compass hint, if any, comes after 2.6 s.
sleep 4
screenshot qibla-screen
SHOT="$ARTIFACTS/qibla-screen.png"
read -r wx wy _ _ < <(geometry_of "$W")
cx=$((wx + DIAL_X))
cy=$((wy + DIAL_Y))
# London's qibla is 119° (SE): the needle's gold tip points there, its dark tail the other way, and
# nothing gold stands where an unturned needle would point.
read -r tx ty < <(toward "$cx" "$cy" 119 55)
read -r ox oy < <(toward "$cx" "$cy" 299 55)
read -r nx ny < <(toward "$cx" "$cy" 0 55)
tip=$(pixel "$SHOT" "$tx" "$ty")
tail=$(pixel "$SHOT" "$ox" "$oy")
north=$(pixel "$SHOT" "$nx" "$ny")
echo "# tip at $tx,$ty: $tip; tail at $ox,$oy: $tail; north at $nx,$ny: $north"
expect "the needle's gold tip points to 119° (London's qibla)" gold "$tip"
expect "the needle's tail, opposite, is not gold" not gold "$tail"
expect "the needle no longer points north" not gold "$north"
stop_program

finish "qibla desktop test"
