#!/usr/bin/env bash
# A prayer after midnight in the real window (the probe build): Oslo's times of 21 June (Maghrib 22:44,
# Isha 00:12), typed as the user's own times, since the program's clock cannot be set and with no
# connection here the online service that serves Oslo cannot answer. The machine's zone is chosen so
# that the local clock reads 23:xx: the ring names Isha and its cell is the one marked now (kept as
# today-oslo-late-isha.png). Then the clock reads 00:xx with Isha still ahead that night: the evening
# before is still drawn; Isha is then typed anew for the coming minute, and the host's adhan for it
# comes once, at its time.
#   bash today_late_test.sh LUMARA_PROBE ARTIFACT_DIR
set -uo pipefail
LUMARA="$(realpath "$1")"
ARTIFACTS="$2"

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services

# The cell at x has the gold top border of the one marked now (the others' is faint): looked for a
# few pixels above and below, the red of gold standing well above its blue.
gold_top() {  # x y (on the screen)
  local warm
  warm=$(convert "$SHOT" -crop "1x9+$1+$(($2 - 4))" +repage -fx 'r-b' -format '%[fx:int(255*maxima)]' info: 2>/dev/null)
  [ -n "$warm" ] && [ "$warm" -gt 60 ]
}

# An Etc zone in which the local clock reads the hour $1 now (Etc/GMT-3 is three hours east).
zone_for_hour() {  # hour
  local east=$((($1 - 10#$(date -u +%H) + 24) % 24))
  [ "$east" -gt 14 ] && east=$((east - 24))
  if [ "$east" -ge 0 ]; then echo "Etc/GMT-$east"; else echo "Etc/GMT+$((-east))"; fi
}

SHOT="$WORK/shot.png"
# Where the timeline's five cells stand in the window, as the page lays them out now: a point in the
# middle of each one's top border, "X Y" a line, Fajr first.
cell_points() {
  probe_eval 10 'return [...document.querySelectorAll("#timeline .pcell")].map((c) => {
    const r = c.getBoundingClientRect();
    return Math.round(r.left + r.width / 2) + " " + Math.round(r.top);
  })' | jq -r '.[]'
}
# The cell marked now is the $1-th (0: Fajr, 4: Isha) and no other.
now_cell() {  # index
  local wx wy i=0 x y points
  read -r wx wy _ _ < <(geometry_of "$W")
  points=$(cell_points) || return 1
  [ "$(wc -l <<<"$points")" -eq 5 ] || return 1
  grab_png "$SHOT" 2>/dev/null || return 1
  while read -r x y; do
    if [ "$i" -eq "$1" ]; then
      gold_top $((wx + x)) $((wy + y)) || return 1
    else
      gold_top $((wx + x)) $((wy + y)) && return 1
    fi
    i=$((i + 1))
  done <<<"$points"
  return 0
}
# The host's notifications for a prayer so far.
notified() {  # prayer
  grep -c "string \"It is time for $1 " "$WORK/notify.log"
}
isha_notified() { grep -q "string \"It is time for Isha " "$WORK/notify.log"; }  # polled: one process

times_json() {  # isha
  printf '{"Fajr":"02:21","Dhuhr":"13:21","Asr":"18:09","Maghrib":"22:44","Isha":"%s"}' "$1"
}
# The typed times, in the host's copy and (once it exists) the page's store: the first drawing at
# start reads the page's store before the host's copy is restored.
seed_times() {  # isha
  sqlite3 -cmd ".timeout 5000" "$DB" "INSERT OR REPLACE INTO kv VALUES('lumara_times','$(times_json "$1")')"
  [ -f "$(store_file)" ] || return 0
  sqlite3 -cmd ".timeout 5000" "$(store_file)" \
    "INSERT OR REPLACE INTO ItemTable(key, value) VALUES('lumara_times', X'$(utf16_hex "$(times_json "$1")")')"
}

# --- 1. a first start makes the page's store; Oslo goes into it -----------------------------------
use_home late
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
               INSERT INTO kv VALUES('lumara_bismillah','0');
               INSERT INTO kv VALUES('lumara_manual','1');
               INSERT INTO kv VALUES('lumara_azan_mode','silent');
               INSERT INTO kv VALUES('lumara_postadhan','0')"
seed_times "00:12"
expect "the program starts" start_lumara late
expect "the page restores its settings into its local storage" wait_for 120 local_storage_has lumara_bismillah 0
stop_program
CITY_JSON='{"name":"Oslo","lat":59.9139,"lon":10.7522,"tz":"Europe/Oslo","manual":true}'
store_city "$CITY_JSON"

# --- 2. 23:xx: the ring names Isha, at 00:12 -------------------------------------------------------
TZ=$(zone_for_hour 23)
export TZ
echo "# the machine's zone: $TZ, local time $(date +%H:%M)"
expect "the program starts at 23:xx" start_lumara late
expect "the page has started (its setting restored again)" wait_for 120 local_storage_has lumara_bismillah 0
expect "the window shows the page" wait_for 120 page_drawn
expect "the page answers the probe" probe_ready 60
expect "Isha's cell is the one marked now" wait_for 30 now_cell 4
screenshot today-oslo-late-isha
expect_eq "no adhan yet" "$(notified Isha)" 0
stop_program

# --- 3. 00:xx, Isha still ahead: still the evening; Isha typed for the coming minute sounds once ---
TZ=$(zone_for_hour 0)
export TZ
# Isha at 02:00 is the evening's, before Fajr at 02:21, whatever minute of the hour the test starts in.
seed_times "02:00"
sqlite3 -cmd ".timeout 5000" "$(store_file)" "DELETE FROM ItemTable WHERE key='lumara_bismillah'"
echo "# the machine's zone: $TZ, local time $(date +%H:%M)"
expect "the program starts at 00:xx" start_lumara late
expect "the page has started (its setting restored again)" wait_for 120 local_storage_has lumara_bismillah 0
expect "the window shows the page" wait_for 120 page_drawn
expect "the page answers the probe" probe_ready 60
expect "after midnight Isha's cell is still the one marked now" wait_for 30 now_cell 4
screenshot today-oslo-after-midnight
# Isha typed as the user types it in the Today settings, for the coming minute once the program is
# up (its start may take long on a loaded machine): the page draws the day again and hands the host
# the new schedule at once.
typed=$(probe_eval 30 "$COMING_MINUTE_JS"'
  setManualTime("Isha", comingHm);
  return { at: coming.getTime(), hm: comingHm, target: prayerTarget && prayerTarget.getTime(), now: Date.now() }')
ISHA_MS=$(jq -r .at <<<"$typed")
echo "# Isha typed as $(jq -r .hm <<<"$typed"), $(jq -r '(.at - .now) / 1000' <<<"$typed") s ahead"
expect_eq "the typed Isha is the one counted to" "$(jq -r .target <<<"$typed")" "$ISHA_MS"
expect "the host's adhan for Isha comes" wait_for 300 isha_notified
NOTIFIED_AT=$SECONDS
expect_eq "it came at Isha's time, not before" "$(($(date +%s000) >= ISHA_MS))" 1
expect "the page marked it sounded" wait_for 60 local_storage_has lumara_firedFor "$ISHA_MS"
expect "Fajr is next" wait_for 60 now_cell 0
screenshot today-oslo-after-isha
# No second adhan in the 20 seconds after the first.
sleep $((NOTIFIED_AT + 20 - SECONDS > 0 ? NOTIFIED_AT + 20 - SECONDS : 0))
expect_eq "and once" "$(notified Isha)" 1
stop_program

finish "today late prayer desktop test"
