#!/usr/bin/env bash
# The screens' offline messages in the real window: with no connection a failure is said as one, never
# shown as an empty result. The program starts with no location (the fallback), then with London, then
# on a desktop without a program for https links with a listening schedule due; screenshots of each
# message are kept as artifacts (with References: the empty saved list, a saved key's test and a
# question failing with no connection, its hadith card saying that the hadith could not be loaded; a
# link that could not be opened, with its address). Runs as "bash offline_test.sh LUMARA_PROBE
# ARTIFACT_DIR" inside Xvfb and a session bus (lumara_screen_desktop_test), on a machine without a
# connection to the page's services (a test machine has none; where one is reachable the messages
# cannot show, and the test says so and skips).
set -uo pipefail
LUMARA="$(realpath "$1")"
ARTIFACTS="$2/offline"

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services

if page_services_reachable; then
  echo "# skipped: the page's services are reachable from here, so no offline message can show"
  exit 0
fi

# Points of the 1360x900 window that a user clicks (the question field as it stands once the key's
# status line shows).
RAIL_TODAY=(125 193)
RAIL_QURAN=(125 227)
RAIL_HADITH=(110 288)
RAIL_QIBLA=(125 460)
RAIL_NEARBY=(125 484)
PANEL_CITY=(1180 150)
HAD_SEARCH=(582 142)
PLAYER_PLAY=(526 851)
RAIL_REFER=(125 129)
KEY_INPUT=(498 328)
KEY_SAVE=(763 328)
KEY_TEST=(831 328)
QUESTION=(547 475)
SAVED=(961 447)

# A screen's content has changed from what the last picture of the window held.
SHOT="$WORK/shot.ppm"
snap() { grab_ppm "$SHOT"; }
changed() {
  grab_ppm "$WORK/now.ppm" || return 1
  ! cmp -s "$SHOT" "$WORK/now.ppm"
}
# Clicks, then waits until the window shows something else and has been still for a moment (at
# most three seconds: a ticking countdown never rests).
click_and_settle() {  # x y
  snap
  window_click "$1" "$2"
  xdotool mousemove 0 0
  wait_for 60 changed
  settle 3
}

# The credential store for the AI key: a keyring created unlocked with a password (an empty one does
# not work), owning the Secret Service name before the program asks for it.
has_secrets() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}

# --- 1. no location (offline, the fallback): Qibla and Nearby ask for one -------------------------
use_home offline
printf %s "lumara-test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
STARTED+=($!)
expect "the credential store is up" wait_for 20 has_secrets
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
               INSERT INTO kv VALUES('lumara_bismillah','0')"
expect "the program starts" start_lumara offline
expect "the page is drawn" wait_for 120 page_drawn
expect "the page restores its settings into its local storage" wait_for 120 local_storage_has lumara_bismillah 0
sleep 10  # the device position is refused and the lookup fails: the fallback location
click_and_settle "${RAIL_QIBLA[@]}"
screenshot qibla-no-location
click_and_settle "${RAIL_NEARBY[@]}"
screenshot nearby-no-location

# Setting a location offline: a typed city says that finding a place needs a connection.
click_and_settle "${RAIL_TODAY[@]}"
window_click "${PANEL_CITY[@]}"
xdotool key ctrl+a
xdotool type --delay 60 "London"
snap
xdotool key Return
wait_for 60 changed
sleep 2
screenshot city-search-offline

# The Hadith search with its collections unreachable.
click_and_settle "${RAIL_HADITH[@]}"
window_click "${HAD_SEARCH[@]}"
xdotool type --delay 60 "patience"
snap
xdotool key Return
wait_for 90 changed
sleep 5
screenshot hadith-search-offline

# The verse player: the first surah comes from the host's database, its recitation cannot load.
click_and_settle "${RAIL_QURAN[@]}"
sleep 3
screenshot quran-before-play
click_and_settle "${PLAYER_PLAY[@]}"
sleep 5
screenshot player-offline

# References: the empty saved list is no warning; with a key saved, its test and a question fail
# offline and say why in plain words before the transport's detail.
click_and_settle "${RAIL_REFER[@]}"
click_and_settle "${SAVED[@]}"
screenshot references-saved-empty
window_click "${KEY_INPUT[@]}"
xdotool windowfocus --sync "$W"
xdotool type --delay 40 "sk-ant-offline-test-key"
click_and_settle "${KEY_SAVE[@]}"
click_and_settle "${KEY_TEST[@]}"
sleep 5
screenshot references-key-test-offline
window_click "${QUESTION[@]}"
xdotool windowfocus --sync "$W"
xdotool type --delay 40 "How should I face hardship with patience?"
snap
xdotool key Return
wait_for 60 changed
sleep 20
screenshot references-ai-offline
stop_program

# --- 2. London, as the page stores it: Nearby cannot reach its service -------------------------------
CITY_JSON='{"name":"London","lat":51.5074,"lon":-0.1278,"tz":"Europe/London","manual":true}'
store_city "$CITY_JSON"
expect "the program starts again" start_lumara offline
expect "the page is drawn again" wait_for 120 page_drawn
expect "the page has started (its setting restored again)" wait_for 120 local_storage_has lumara_bismillah 0
click_and_settle "${RAIL_NEARBY[@]}"
sleep 5
screenshot nearby-offline
stop_program

# --- 3. A desktop with no program for https links, the recitation and the hadith collections out of
# reach: a listening schedule says that its recitation could not be played (never "Now playing"), and
# a restart within its minute does not start it again; a link says that it could not be opened and
# shows its address. (References saying that the hadith could not be loaded shows in the first start.)
RAIL_GIVE=(125 593)
RAIL_ABOUT=(125 627)
FIRST_CARD=(376 295)
FIRST_ACK_LINK=(500 618)
# Below the charity cards, where the message about a link that could not be opened shows.
GIVE_NOTE_CROP=(740 90 255 615)
crop_of() {  # file w h x y (in the window)
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  grab_ppm "$1" $((wx + $4)) $((wy + $5)) "$2" "$3"
}
NOT_PLAYED="Couldn't play the scheduled recitation: Al-Faatiha — check your connection."
said() { grep -cF "$1" "$WORK/notify.log"; }

# Al-Faatiha every day, made once the program is up, as the Schedule form saves it (kept in the
# page's storage and in the host's copy), for the first whole minute at least 20 s ahead by the page's
# own clock: the program's start, slow on a loaded machine, is over by then.
HTTPS_HANDLER=none use_home unreachable
seed_kv lumara_bismillah=0
HTTPS_HANDLER=none expect "the program starts without a program for https links" start_lumara unreachable
expect "its page is drawn" wait_for 120 page_drawn
expect "the page answers the probe" probe_ready 60
AT=$(probe_eval 30 "$COMING_MINUTE_JS"'
  saveScheds([{ id: "s1", days: [0, 1, 2, 3, 4, 5, 6], mode: "together", time: comingHm, enabled: true, surahs: [{ n: 1, time: comingHm }] }]);
  return comingHm' | jq -r .)
echo "# schedule at $AT"
expect "the schedule says that its recitation could not be played" wait_for 240 grep -qF "$NOT_PLAYED" "$WORK/notify.log"
expect_eq "no \"Now playing\" for a recitation that never sounded" "$(said 'Now playing:')" 0
# What the page keeps of the minute reaches its store; then the program starts again at once.
LAST="$(LC_ALL=C date -d "today $AT" '+%a %b %d %Y') $AT"
expect "the handled minute is stored" wait_for 30 local_storage_has lumara_qsched_last "$LAST"
screenshot schedule-not-played
stop_program
HTTPS_HANDLER=none expect "the program starts again" start_lumara unreachable
expect "its page is drawn again" wait_for 120 page_drawn
if [ "$(date +%H:%M)" == "$AT" ]; then
  # Drawn, the page has ticked within the minute; the rest of the minute is waited out.
  while [ "$(date +%H:%M)" == "$AT" ]; do sleep 1; done
  sleep 5
  expect_eq "a restart within the minute does not start the schedule again" "$(said 'Al-Faatiha')" 1
else
  echo "# the restart took past the schedule's minute: the once-per-minute check says nothing here"
fi

click_and_settle "${RAIL_GIVE[@]}"
crop_of "$WORK/give-before.ppm" "${GIVE_NOTE_CROP[@]}"
click_and_settle "${FIRST_CARD[@]}"
note_shown() {
  crop_of "$WORK/give-after.ppm" "${GIVE_NOTE_CROP[@]}" && ! cmp -s "$WORK/give-before.ppm" "$WORK/give-after.ppm"
}
expect "a charity link that cannot be opened is said under the cards" wait_for 10 note_shown
settle 3
screenshot link-not-opened-give
click_and_settle "${RAIL_ABOUT[@]}"
click_and_settle "${FIRST_ACK_LINK[@]}"
screenshot link-not-opened-about
expect "no program received a link" test ! -e "$OPENED"

expect_eq "still no \"Now playing\"" "$(said 'Now playing:')" 0
cp "$WORK/notify.log" "$ARTIFACTS/notify-unreachable.log" 2>/dev/null
stop_program

finish "offline desktop test"
