#!/usr/bin/env bash
# Every Arabic text that the page ships in a box that clips or wraps, read from the real window's
# pixels: the 114 surah names in the reading list and in the reader's heading, the juz names in
# both, the 99 Names and the du'as (arabic_ink.py, run in the probe build). At the default window's
# width and at a laptop's: 1278 x 773 is what a window manager gives the window on a 1280 x 800
# screen.
# Screenshots of the places that once went wrong are kept.
#   bash arabic_ink_test.sh LUMARA_PROBE ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
ARTIFACTS="$2/arabic-ink"
source "$(dirname "$0")/lib.sh"

ink() {  # tag kinds...
  /usr/bin/python3 "$(dirname "$0")/arabic_ink.py" "$DB" "$W" "$ARTIFACTS" "$@"
  FAILURES=$((FAILURES + $?))
}
page_width_is() { [ "$(probe_eval 5 'return innerWidth')" == "$1" ]; }
page_height_is() { [ "$(probe_eval 5 'return innerHeight')" == "$1" ]; }
# Part of the window as an artifact, once the page script has put it on screen.
keep() {  # name script x y w h
  local wx wy
  probe_eval 30 "$2" > /dev/null || { fail "the page shows $1"; return; }
  read -r wx wy _ _ < <(geometry_of "$W")
  grab_png "$ARTIFACTS/$1.png" $((wx + $3)) $((wy + $4)) "$5" "$6" &&
    echo "# screenshot: $ARTIFACTS/$1.png"
}
rest='await new Promise(function (r) { setTimeout(r, 900); }); return true;'
list_at() { echo "showView('quran'); setBrowse('surah'); await new Promise(function (r) { setTimeout(r, 600); });
  document.querySelector('[data-key=\"s$1\"]').scrollIntoView({ block: 'center', behavior: 'instant' }); $rest"; }
heading_of() { echo "showView('quran'); var m = surahMeta($1); openSurah($1, m.name, m.englishName, m.count); $rest"; }
name_at() { echo "showView('names'); await new Promise(function (r) { setTimeout(r, 700); });
  document.querySelectorAll('.ncard')[$(($1 - 1))].scrollIntoView({ block: 'center', behavior: 'instant' }); $rest"; }

expect "the program starts with its window" start_lumara arabic-ink
expect "the page is drawn" wait_for 120 page_drawn
expect "the probe answers in the page" wait_for 60 probe_eval 2 'return true'
# The pointer off the window: a row under it would show its hover.
xdotool mousemove 5 5

# 1360 wide as the default window; taller, so that more of each screen is read at one time (the
# width alone decides where the texts wrap).
xdotool windowmove "$W" 0 0 windowsize "$W" 1360 1040
expect "the window is taller" wait_for 30 page_height_is 1040
ink default surah-list juz-list surah-heading juz-heading names duas
xdotool windowsize "$W" 1360 900
expect "the window is the default" wait_for 30 page_height_is 900
keep list-42-default "$(list_at 42)" 1030 330 320 300
keep heading-93-default "$(heading_of 93)" 260 240 740 200
keep names-85-default "$(name_at 85)" 300 250 720 330

xdotool windowsize "$W" 1278 773
expect "the window is a laptop's" wait_for 30 page_width_is 1278
# The narrower column changes only how the 99 Names are laid out (the panel keeps its width).
ink laptop names
keep heading-93-laptop "$(heading_of 93)" 230 220 700 200
keep names-85-laptop "$(name_at 85)" 260 220 680 330
finish "the Arabic ink"
