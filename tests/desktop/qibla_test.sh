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

gold() { local r g b; read -r r g b <<<"$1"; [ -n "$b" ] && [ "$r" -gt 150 ] && [ "$g" -gt 110 ] && [ "$b" -lt 120 ] && [ $((r - b)) -gt 70 ]; }
# The point r px from (cx, cy) in the direction of a bearing (degrees clockwise from up).
toward() {  # cx cy bearing r
  awk -v cx="$1" -v cy="$2" -v b="$3" -v r="$4" 'BEGIN { a = b * 3.14159265 / 180; printf "%d %d\n", cx + r * sin(a), cy - r * cos(a) }'
}

# Where things are in the 1360x900 window (the page's wide layout): the rail entry "Qibla" and the
# centre of the dial once that screen shows.
QIBLA_RAIL_X=125
QIBLA_RAIL_Y=460
DIAL_X=630
DIAL_Y=265

# --- 1. a first start makes the page's store (a restored setting shows the page has written it) ----
echo "# first start"
use_home qibla
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
               INSERT INTO kv VALUES('lumara_bismillah','0')"
expect "the program starts" start_lumara qibla
expect "the page restores its settings into its local storage" wait_for 120 local_storage_has lumara_bismillah 0
stop_program

# --- 2. a confirmed location, London, as the page stores it -----------------------------------------
# The restored setting is taken out, so that its coming back tells that the next start's page ran.
CITY_JSON='{"name":"London","lat":51.5074,"lon":-0.1278,"tz":"Europe/London","manual":true}'
store_city "$CITY_JSON"
expect "the location is in the page's store" local_storage_has lumara_city "$CITY_JSON"

# --- 3. the Qibla screen in the window -----------------------------------------------------------
# The window shows the page (its dark ground, not the web view's blank white).
painted() {
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  local r _g _b
  read -r r _g _b < <(screen_pixels $((wx + 300)) $((wy + 880)))
  [ -n "$r" ] && [ "$r" -lt 80 ]
}
# London's qibla is 119° (SE): the needle's gold tip points there, its tail the other way, and nothing
# gold stands where an unturned needle would point.
needle_at() {  # bearing
  local wx wy cx cy tx ty ox oy nx ny
  read -r wx wy _ _ < <(geometry_of "$W")
  cx=$((wx + DIAL_X))
  cy=$((wy + DIAL_Y))
  read -r tx ty < <(toward "$cx" "$cy" "$1" 55)
  read -r ox oy < <(toward "$cx" "$cy" $(($1 + 180)) 55)
  read -r nx ny < <(toward "$cx" "$cy" 0 55)
  # One image of the screen for the three points.
  { read -r TIP; read -r TAIL; read -r NORTH; } < <(screen_pixels "$tx" "$ty" "$ox" "$oy" "$nx" "$ny")
  gold "$TIP" && ! gold "$TAIL" && ! gold "$NORTH"
}

echo "# second start"
# London's zone for the machine, whatever the season: with the timings service out of reach (there
# is no network here), the day's times are the ones computed on this computer.
export TZ=Europe/London
expect "the program starts again" start_lumara qibla
expect "the page has started (its setting restored again)" wait_for 120 local_storage_has lumara_bismillah 0
expect "the location is still the seeded one" local_storage_has lumara_city "$CITY_JSON"
expect "the window shows the page" wait_for 120 painted
screenshot qibla-today
# The timetable drawn from the computer's own times, with its label (the service fails at once).
sleep 3
screenshot today-london-offline
window_click "$QIBLA_RAIL_X" "$QIBLA_RAIL_Y"
expect "the needle's gold tip points to 119° (London's qibla), not north" wait_for 60 needle_at 119
echo "# needle: tip ${TIP:-?}, tail ${TAIL:-?}, north ${NORTH:-?}"
# The compass hint, where one comes, shows 2.6 s after the screen.
sleep 3
screenshot qibla-screen
stop_program

finish "qibla desktop test"
