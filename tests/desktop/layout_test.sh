#!/usr/bin/env bash
# Every screen at every window size the program allows, in the real window: the default 1360 x 900,
# what a window manager gives the window on 1280 x 800 and 1366 x 768 laptops, a 1024-wide screen,
# half of a 1920 x 1080 screen and the program's minimum, 900 x 640. At each, on every screen
# (probe/layout.js): the screen and its panel within reach, nothing pushed sideways, every picker's
# options and every rail label whole (or, where no room can hold one, ended with an ellipsis), a
# player bar with a usable progress line, placeholders whole or ended at a word. Where the panel sits
# below the screen, it starts at the grid's gap below the screen's end, and a pick in it brings what it
# opened into view. A surah opened at its start shows its heading whole at the top of the reader's
# frame, and a verse asked for stands at the centre of the part of the frame that can be seen (from its
# start there where it is taller). A label that writes a count after an Arabic sign reads in the order
# written. Screenshots of the Today and Qur'an screens in both themes at the two narrow sizes, and of
# what these checks look at. One start of the program serves every size.
#   bash layout_test.sh LUMARA_PROBE ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
ARTIFACTS="$2/layout"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services

SCREENS=(home refer quran schedule hadith duas tasbih names qibla nearby bookmarks give about)

start_with_probes layout layout reader
# The longest reciter's name chosen: the rail's picker holds it without growing.
probe_eval 20 'setReciter(RECITERS.filter(function (r) { return /Minshawi/.test(r.name); })[0].id); return true' >/dev/null ||
  fail "a long reciter's name is chosen"

for size in "${WINDOW_SIZES[@]}"; do
  resize_window "${size%x*}" "${size#*x}" || { fail "the window takes the size $size"; continue; }
  faults=$(probe_eval 120 "return layoutProbe.checkAll($(printf '%s\n' "${SCREENS[@]}" | jq -R . | jq -sc .))") ||
    { fail "$size: the screens measured"; continue; }
  for screen in "${SCREENS[@]}"; do
    expect_eq "$size $screen: all within reach and whole" "$(jq -r --arg s "$screen" '.[$s] | join("; ")' <<<"$faults")" ""
  done
  # Short and long first verses and headings, with and without the Bismillah; verses asked for near a
  # surah's start, in its middle and near its end.
  opens=$(probe_eval 300 "return layoutProbe.readerOpens([1, 2, 4, 9, 36, 60, 65, 67, 108, 114], [67], [[2, 255], [4, 1], [67, 28]])") ||
    { fail "$size: the surahs opened"; continue; }
  while IFS=$'\t' read -r what faults; do
    expect_eq "$size: $what opens with all in view" "$faults" ""
  done < <(jq -r 'to_entries[] | [.key, (.value | join("; "))] | @tsv' <<<"$opens")
done

# Where the panel flows below the screen: a pick in it shows what it opened. The row is clicked as
# a user would, once the page has scrolled to it; then what it opened must stand in view, clear of
# the bars at the window's foot (the page scrolls smoothly, so it is waited for).
shows() { [ "$(probe_eval 10 "return layoutProbe.shows('$1', $2)")" == true ]; }
pick() {  # what row-selector kind number
  local at
  at=$(probe_eval 20 "return layoutProbe.reach('$2')") || { fail "$1: the row is measured"; return; }
  if [ "$at" == null ]; then fail "$1: the row can be reached"; return; fi
  window_click "$(jq -r '.[0]' <<<"$at")" "$(jq -r '.[1]' <<<"$at")"
  if wait_for 10 shows "$3" "$4"; then pass "$1: what it opened comes into view"; else
    fail "$1: what it opened comes into view ($(probe_eval 10 "return layoutProbe.where('$3', $4)"))"
  fi
}
for size in 900x640 1024x700; do
  resize_window "${size%x*}" "${size#*x}" || { fail "the window takes the size $size"; continue; }
  probe_eval 30 "await layoutProbe.check('quran'); setBrowse('surah'); return true" >/dev/null
  pick "$size: surah 36 from the reading list" '#browseList [data-key="s36"]' surah 36
  probe_eval 10 "setBrowse('juz'); return true" >/dev/null
  pick "$size: juz 30 from the reading list" '#browseList [data-key="j30"]' juz 30
  probe_eval 30 "await layoutProbe.check('tasbih'); return true" >/dev/null
  pick "$size: the fourth dhikr from the panel" '#panelBody .dhikr-opt:nth-of-type(4)' dhikr 3
done

# A picker whose label ends with an ellipsis (a long reciter's name in the rail, the method in the
# Today panel) shows its options whole in its open list: a list of the program's own, sized to its
# options (GTK draws it in its own, smaller font, so its width is no measure of the page's), wider
# than the picker's room for its label. Kept as screenshots.
open_list_whole() {  # what selector name
  local at room x y w h
  at=$(probe_eval 20 "return layoutProbe.reach('$2')")
  room=$(probe_eval 20 "return layoutProbe.pickerRoom('$2')")
  if [ -z "$at" ] || [ "$at" == null ] || [ -z "$room" ]; then fail "$1: the picker can be reached"; return; fi
  window_click "$(jq -r '.[0]' <<<"$at")" "$(jq -r '.[1]' <<<"$at")"
  if ! wait_for 20 combo_open; then fail "$1: the picker opens its list"; return; fi
  sleep 0.5
  read -r x y w h < <(geometry_of "$(combo_window)")
  screenshot "open-list-$3"
  if [ "$w" -gt "$room" ]; then pass "$1: the open list is wider than the label's room"; else
    fail "$1: the open list is wider than the label's room: $w px, the room $room px"
  fi
  xdotool key Escape
  wait_for 20 not combo_open
  xdotool mousemove 5 5
}
resize_window 1278 773 || fail "the window takes the size 1278x773"
probe_eval 30 "await layoutProbe.check('home'); return true" >/dev/null
open_list_whole "the rail's reciter picker" '#reciterSel' reciter
open_list_whole "the Today panel's method picker" '#methodSel' method

# The tasbih's "Ṣalawāt upon the Prophet ﷺ" with its count: the sign, the dash, "×" and the count stand
# left to right in the picker (its option laid out in the picker's font) and in the panel's row.
resize_window 1024 700 || fail "the window takes the size 1024x700"
order=$(probe_eval 30 "return layoutProbe.dhikrLabelOrder(ADHKAR.findIndex(function (d) { return /ﷺ/.test(d.tl); }))")
echo "# the label laid out: $order"
expect_eq "the Salawat picker label reads in the order written" \
  "$(jq -r '[.picker[][1]] | . == sort and (unique | length) == length' <<<"$order")" true
expect_eq "the Salawat panel row reads in the order written" \
  "$(jq -r '[.panel[][1]] | length == 2 and . == sort' <<<"$order")" true
at=$(probe_eval 20 "return layoutProbe.reach('#dhikrSel')")
if [ -n "$at" ] && [ "$at" != null ]; then
  sleep 0.8
  screenshot tasbih-picker-1024x700
  window_click "$(jq -r '.[0]' <<<"$at")" "$(jq -r '.[1]' <<<"$at")"
  if wait_for 20 combo_open; then
    sleep 0.5
    screenshot tasbih-list-1024x700
    xdotool key Escape
    wait_for 20 not combo_open
  else
    fail "the tasbih picker opens its list"
  fi
  xdotool mousemove 5 5
else
  fail "the tasbih picker can be reached"
fi

# The people and projects thanked, in the user's words: no file or script of the build named.
names=$(probe_eval 20 "return layoutProbe.fileNames('about')")
expect_eq "the Acknowledgements name no file or script" "$(jq -r 'join("; ")' <<<"$names")" ""

# The Today and Qur'an screens at the narrow sizes, in both themes, for a person to look at.
shot() {  # name
  sleep 0.8  # the screen shown rises into place over 0.6 s
  window_shot "$1"
}
# Al-Mulk opened from the reading list, Bookmarks with its panel below it.
for size in 1360x900 1024x700; do
  resize_window "${size%x*}" "${size#*x}" || { fail "the window takes the size $size"; continue; }
  probe_eval 60 "await layoutProbe.readerOpens([67], [], []); scrollTo(0, 0); return true" >/dev/null && shot "al-mulk-$size"
done
resize_window 960 1040 || fail "the window takes the size 960x1040"
probe_eval 30 "await layoutProbe.check('bookmarks'); return true" >/dev/null && shot "bookmarks-960x1040"
for size in 960x1040 900x640; do
  resize_window "${size%x*}" "${size#*x}" || { fail "the window takes the size $size"; continue; }
  for theme in dark light; do
    probe_eval 10 "setThemeMode($([ $theme == light ] && echo true || echo false)); return true" >/dev/null
    probe_eval 30 "await layoutProbe.check('quran'); return true" >/dev/null && shot "quran-$size-$theme"
    probe_eval 30 "await layoutProbe.check('home'); return layoutProbe.toPanel()" >/dev/null && shot "today-panel-$size-$theme"
  done
done
probe_eval 10 'setThemeMode(false); return true' >/dev/null

stop_program
finish "every screen at every window size"
