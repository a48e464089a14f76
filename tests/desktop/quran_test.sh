#!/usr/bin/env bash
# The Qur'an screen in the real window: open surahs and a juz from the local database in the three
# local editions, search and jump to a verse, see the player cued, and a listening schedule for the
# coming minutes start its recitation with its notification reaching the daemon ("Now playing" once it
# sounds, or that it could not be played where the recitations are out of reach).
#   bash quran_test.sh LUMARA_PROBE ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
ARTIFACTS="$2/quran"
source "$(dirname "$0")/lib.sh"
start_session_services
# A loaded machine delays key releases enough for the X server's autorepeat to double typed letters.
xset r off 2>/dev/null

# Where the controls stand in the 1360 x 900 window (rail entries, the search box, the pickers, the
# panel's two tabs and its second row, the first search result, the first verse's heart).
RAIL_QURAN=(125 227)
RAIL_TODAY=(125 193)
SEARCH_BOX=(593 144)
SCRIPT_SELECT=(436 216)
EDITION_SELECT=(436 286)
SURAH_TAB=(1119 153)
JUZ_TAB=(1252 153)
BROWSE_ROW2=(1185 265)
FIRST_RESULT=(630 406)
FIRST_HEART=(294 551)
THEME_BTN=(199 55)
# The screen's head (eyebrow and title) within the window.
HEAD_CROP=(500 110 250 10)
# The player bar's place at the foot of the screen column.
PLAYER_AREA=(600 915 600 50)  # x y w h on the screen

PAGE_DIR="$(dirname "$LUMARA")"
while [ "$PAGE_DIR" != / ] && [ ! -f "$PAGE_DIR/prototype/lumara-prototype.html" ]; do PAGE_DIR="$(dirname "$PAGE_DIR")"; done
PAGE_FILE="$PAGE_DIR/prototype/lumara-prototype.html"

# A listening schedule for Al-Ikhlaas (112) every day, stored in the host's copy of the settings
# before the first start (the page restores it from there), at a time hours away; once the screen's
# checks are done, its time is set to the first whole minute at least 20 s ahead by the page's own
# clock, as the Schedule form saves an edit, so that it starts after the checks however long they
# took. Prayer times typed in, with alerts off, are restored the same way: the Today settings draw them.
use_home quran
FAR=$(date -d "@$(($(date +%s) + 6 * 3600))" +%H:%M)
SCHEDULES="[{\"id\":\"s1\",\"days\":[0,1,2,3,4,5,6],\"mode\":\"together\",\"time\":\"$FAR\",\"enabled\":true,\"surahs\":[{\"n\":112,\"time\":\"$FAR\"}]}]"
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
  INSERT INTO kv VALUES('lumara_qsched','$SCHEDULES');
  INSERT INTO kv VALUES('lumara_bismillah','0');
  INSERT INTO kv VALUES('lumara_manual','1');
  INSERT INTO kv VALUES('lumara_azan_enable','0');
  INSERT INTO kv VALUES('lumara_times','{\"Fajr\":\"04:31\",\"Dhuhr\":\"12:02\",\"Asr\":\"15:33\",\"Maghrib\":\"18:44\",\"Isha\":\"20:15\"}');"

# The page is drawn once the rail's dark ground is on screen (the window starts out light).
page_drawn() {
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  grab_png "$WORK/rail.png" $((wx + 20)) $((wy + 150)) 150 100 2>/dev/null &&
    [ "$(convert "$WORK/rail.png" -colorspace Gray -format '%[fx:mean<0.4]' info:)" == 1 ]
}

# Chooses the option `steps` places below the current one in the select at (x, y) through its popup
# list, once the list is open (it holds the keyboard from then on, so the keys reach it in order),
# and waits until the setting `key` reads `value` in the host's copy.
choose_below() {  # x y steps key value
  local keys=() i
  for ((i = 0; i < $3; i++)); do keys+=(Down); done
  window_click "$1" "$2"
  wait_for 20 combo_open || return 1
  xdotool key --delay 150 "${keys[@]}" Return
  wait_for 20 not combo_open
  wait_for 20 kv_is "$4" "$5"
}

# The switch centred at (x, y) in the window is drawn on: the left end of its track shows the teal
# fill (switched off, the knob sits there).
switch_on() {  # x y
  local wx wy r g b
  read -r wx wy _ _ < <(geometry_of "$W")
  read -r r g b < <(screen_pixels $((wx + $1 - 12)) $((wy + $2)))
  [ -n "$b" ] && [ $((g - r)) -gt 60 ] && [ $((b - r)) -gt 60 ]
}
ALERT_SWITCH=(1277 478)
MANUAL_SWITCH=(1277 790)

expect "the program starts with its window" start_lumara quran
expect "the page is drawn" wait_for 120 page_drawn
expect "the page answers the probe" probe_ready 60
expect "the page restores the listening schedule" wait_for 30 local_storage_has lumara_qsched "$SCHEDULES"
expect "the Today settings draw the restored typed times: \"Set times manually\" on" wait_for 30 switch_on "${MANUAL_SWITCH[@]}"
expect "the Today settings draw the restored alerts: \"Alert at prayer time\" off" not switch_on "${ALERT_SWITCH[@]}"
sleep 2
screenshot today
grab_png "$WORK/bar-before.png" "${PLAYER_AREA[@]}"

# The Qur'an screen opens Al-Fatihah from the local database, with the player cued.
bar_shown() {
  grab_png "$WORK/bar-after.png" "${PLAYER_AREA[@]}" && ! cmp -s "$WORK/bar-before.png" "$WORK/bar-after.png"
}
window_click "${RAIL_QURAN[@]}"
expect "the player bar is cued at the foot of the screen" wait_for 30 bar_shown
sleep 2
screenshot fatihah-dovrel
# The surah's name in the light theme too (its kasra sits clear of the line beneath).
window_click "${THEME_BTN[@]}"
expect "the light theme reaches the host" wait_for 10 kv_is lumara_theme light
sleep 1
screenshot fatihah-light
window_click "${THEME_BTN[@]}"
expect "the dark theme is back" wait_for 10 kv_is lumara_theme dark
sleep 1

# Translation: Brenwick, then Kasmandi (the next two options); each choice reaches the host.
expect "the Brenwick edition reaches the host" choose_below "${EDITION_SELECT[@]}" 1 lumara_translation Brenwick
sleep 2
screenshot fatihah-brenwick
# (Kasmandi opens the next group, whose heading the menu's cursor passes over.)
expect "the Kasmandi edition reaches the host" choose_below "${EDITION_SELECT[@]}" 2 lumara_translation Kasmandi
sleep 2
screenshot fatihah-kasmandi

# With the bookmark store in the page, a verse's heart reaches the host.
if [ -f "$PAGE_FILE" ] && ! grep -q 'function toggleBmEl() {}' "$PAGE_FILE"; then
  window_click "${FIRST_HEART[@]}"
  expect "a verse bookmark reaches the host" wait_for 10 bash -c "sqlite3 -cmd '.timeout 5000' '$DB' \"SELECT value FROM kv WHERE key='lumara_bm'\" | grep -q '\"s\"'"
else
  echo "# skipped: the bookmark store is not part of this page yet"
fi


# Al-Baqarah from the surah list; then juz 2 from the juz list.
window_click "${BROWSE_ROW2[@]}"
sleep 3
screenshot baqarah-kasmandi
window_click "${JUZ_TAB[@]}"
sleep 1
screenshot juz-list
window_click "${BROWSE_ROW2[@]}"
sleep 4
screenshot juz2-kasmandi

# The Rasm script (second option) reaches the host and the text is redrawn without marks.
expect "the Rasm script reaches the host" choose_below "${SCRIPT_SELECT[@]}" 1 lumara_script rasm
sleep 2
screenshot rasm
window_click "${SURAH_TAB[@]}"
sleep 1

# Search, then jump to the first result.
window_click "${SEARCH_BOX[@]}"
xdotool type --delay 120 'mercy'
xdotool key Return
sleep 3
screenshot search-mercy
grab_png "$WORK/results.png" 420 250 800 400
window_click "${FIRST_RESULT[@]}"
sleep 3
grab_png "$WORK/jumped.png" 420 250 800 400
screenshot jumped
expect "a result opens the reader at its verse" not cmp -s "$WORK/results.png" "$WORK/jumped.png"

# After Today was scrolled to its end, the Qur'an screen opens at its top, in both themes: its head
# reads the same before and after the Home key. After Today's settings were scrolled to their end,
# the Qur'an panel opens at its top, with the surah list (dark) and the juz list (light): the panel
# (its scroll bar left out) reads the same before and after the wheel turns it up.
head_crop() {  # file
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  grab_png "$1" $((wx + HEAD_CROP[2])) $((wy + HEAD_CROP[3])) "${HEAD_CROP[0]}" "${HEAD_CROP[1]}"
}
PANEL_CROP=(280 840 1030 30)
panel_crop() {  # file
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  grab_ppm "$1" $((wx + PANEL_CROP[2])) $((wy + PANEL_CROP[3])) "${PANEL_CROP[0]}" "${PANEL_CROP[1]}"
}
# Turns the wheel over the panel (4: up, 5: down), then takes the pointer off it, so that no row
# shows its hover border.
panel_wheel() {  # button
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  xdotool mousemove $((wx + 1180)) $((wy + 500)) click --repeat 30 --delay 20 "$1" mousemove $((wx + 125)) $((wy + 700))
  settle_panel
}
# The same parts as "x y w h", the order of lib.sh's window parts.
HEAD_PART=("${HEAD_CROP[2]}" "${HEAD_CROP[3]}" "${HEAD_CROP[0]}" "${HEAD_CROP[1]}")
PANEL_PART=("${PANEL_CROP[2]}" "${PANEL_CROP[3]}" "${PANEL_CROP[0]}" "${PANEL_CROP[1]}")
# The screen's head and the panel's part compared are drawn alike twice in a row: a scroll has come
# to rest (on a loaded machine that takes longer than usual).
settle_head() { settle 30 "${HEAD_PART[@]}"; }
settle_panel() { settle 30 "${PANEL_PART[@]}"; }
for theme in dark light; do
  if [ "$theme" == light ]; then
    window_click "${THEME_BTN[@]}"
    expect "the light theme reaches the host" wait_for 10 kv_is lumara_theme light
  fi
  window_click "${RAIL_TODAY[@]}"
  sleep 1
  window_click 700 500
  xdotool key End
  sleep 1
  screenshot "today-scrolled-$theme"
  click_and_rest "${RAIL_QURAN[@]}" "${HEAD_PART[@]}"
  screenshot "quran-after-scroll-$theme"
  head_crop "$WORK/head-opened.png"
  xdotool key Home
  settle_head
  head_crop "$WORK/head-top.png"
  expect "the Qur'an screen opens at its top after Today was scrolled ($theme)" cmp -s "$WORK/head-opened.png" "$WORK/head-top.png"

  [ "$theme" == light ] && window_click "${JUZ_TAB[@]}"
  click_and_rest "${RAIL_TODAY[@]}" "${PANEL_PART[@]}"
  panel_crop "$WORK/today-panel-top.ppm"
  panel_wheel 5
  panel_crop "$WORK/today-panel-end.ppm"
  expect "the Today settings scroll down ($theme)" not cmp -s "$WORK/today-panel-top.ppm" "$WORK/today-panel-end.ppm"
  screenshot "today-settings-scrolled-$theme"
  click_and_rest "${RAIL_QURAN[@]}" "${PANEL_PART[@]}"
  screenshot "quran-panel-after-today-$theme"
  panel_crop "$WORK/panel-opened.ppm"
  panel_wheel 4
  panel_crop "$WORK/panel-top.ppm"
  expect "the Qur'an panel opens at its top after Today's settings were scrolled ($theme)" cmp -s "$WORK/panel-opened.ppm" "$WORK/panel-top.ppm"
done

# Back on Today; the schedule starts Al-Ikhlaas with its notification: "Now playing" once it sounds,
# or, with the recitations out of reach (a test machine has no connection), that it could not play.
window_click "${RAIL_TODAY[@]}"
set_to=$(probe_eval 30 "$COMING_MINUTE_JS"'
  saveScheds(getScheds().map((sc) => Object.assign({}, sc, { time: comingHm, surahs: sc.surahs.map((x) => Object.assign({}, x, { time: comingHm })) })));
  return { hm: comingHm, saved: getScheds().map((sc) => [sc.surahs.map((x) => x.n), sc.time]) }')
AT=$(jq -r .hm <<<"$set_to")
echo "# the schedule set to $AT once the screen's checks ended"
expect_eq "the restored schedule is the one set for that minute" "$(jq -c .saved <<<"$set_to")" "[[[112],\"$AT\"]]"
if curl -s -m 5 -o /dev/null https://everyayah.com/ 2>/dev/null; then
  SCHED_NOTE='Now playing: Al-Ikhlaas'
else
  SCHED_NOTE="Couldn't play the scheduled recitation: Al-Ikhlaas — check your connection."
fi
expect "the scheduled recitation's notification reaches the daemon" \
  wait_for 240 grep -qF "$SCHED_NOTE" "$WORK/notify.log"
sleep 2
screenshot scheduled-playing
grep -o '"Scheduled recitation skipped[^"]*"' "$WORK/notify.log" && fail "the schedule was skipped"
[ "$SCHED_NOTE" == 'Now playing: Al-Ikhlaas' ] || expect "no \"Now playing\" for a recitation that cannot sound" \
  not grep -qF 'Now playing:' "$WORK/notify.log"
cp "$WORK/notify.log" "$ARTIFACTS/notify.log" 2>/dev/null

finish "Qur'an screen"
