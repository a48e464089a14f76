#!/usr/bin/env bash
# The Qur'an reader in the real window at every window size the program allows (probe/reader.js).
# When the program cues the player again for the reader (a change of reciter in the rail's or the
# panel's picker, the return to the Qur'an screen after the verse of the day's "Recite"), the frame
# and the page stay where they stood, with a surah opened at its start and with one read far down,
# and the player marks the verse it cued. A verse asked for (from a search, as a bookmark opens it)
# stands whole at the centre of the part of the frame that can be seen, clear of the bars at the
# window's foot, or from its start there where it is taller. The verse read at the frame's top, in a
# surah or a juz, stays there as the window takes every size and as the Qur'an font changes. Offline,
# a surah opened after a play that failed shows its own caption. The Qibla screen with its compass
# button gone keeps the panel at the grid's gap. Screenshots of Ya-Sin after a change of reciter and
# of 2:255 from a search at 1024 x 700, of 9:129 at 900 x 640, and of 18:37 read at 1360 x 900 and
# after the resize to 1278 x 773.
#   bash reader_test.sh LUMARA_PROBE ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
ARTIFACTS="$2/reader"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services

start_with_probes reader layout reader

# Surah N read from verse FAR (0: its start), then the player cued again by HOW: the frame and the
# page unmoved (2 px), the player's mark on verse 1.
recue() {  # size surah far how [picker]
  local out what="$1: surah $2 $([ "$3" == 0 ] && echo "at its start" || echo "read from verse $3")"
  what+=", $([ "$4" == reciter ] && echo "another reciter in #$5" || echo "back from Today's Recite")"
  out=$(probe_eval 120 "return readerProbe.recue($2, $3, '$4', '${5:-}')") || { fail "$what: measured"; return; }
  if [ "$(jq -r '.fault // empty' <<<"$out")" != "" ]; then fail "$what: $(jq -r .fault <<<"$out")"; return; fi
  if [ "$(jq '[.after.frame - .before.frame, .after.page - .before.page] | map(. <= 2 and . >= -2) | all' <<<"$out")" == true ]; then
    pass "$what: the frame and the page stay where they stood"
  else
    fail "$what: the frame and the page stay where they stood: $(jq -c '{before, after}' <<<"$out")"
  fi
  expect_eq "$what: the player marks verse 1" "$(jq -r '[.mark, .cued] | join(" ")' <<<"$out")" "ay-$2-1 $2:1"
}
ask() {  # size surah verse how [query]
  local faults
  faults=$(probe_eval 120 "return readerProbe.ask($2, $3, '$4', '${5:-}')") || { fail "$1: $2:$3 asked for: measured"; return; }
  expect_eq "$1: $2:$3 asked for ($4) stands in the part of the frame that can be seen" "$(jq -r 'join("; ")' <<<"$faults")" ""
}

for size in "${WINDOW_SIZES[@]}"; do
  resize_window "${size%x*}" "${size#*x}" || { fail "the window takes the size $size"; continue; }
  width=${size%x*}
  rail=reciterSel
  [ "$width" -le 900 ] && rail=reciterSelP
  recue "$size" 36 0 reciter "$rail"
  [ "$size" == 1024x700 ] && window_shot "yasin-after-reciter-change-$size"
  recue "$size" 18 37 reciter reciterSelP
  recue "$size" 36 0 recite
  recue "$size" 18 37 recite
  # Ayat al-Kursi, taller than the frame at most sizes; the layout test asks for shorter verses at
  # every size. Where the frame is shortest: a tall verse, and at the minimum size verses whose
  # lower half stood under the player bar and the tab bar.
  ask "$size" 2 255 search "القيوم"
  case "$size" in
    1024x700)
      window_shot "2-255-from-search-$size"
      ask "$size" 18 50 bookmark
      ;;
    900x640)
      ask "$size" 9 129 bookmark
      window_shot "9-129-$size"
      ask "$size" 20 5 bookmark
      ;;
  esac
done

# The reading place: verse S:A read at the frame's top stays there (within 3 px) as the window takes
# every size and comes back, as the Qur'an font changes to Scheherazade and back, and as the window is
# resized while Today is shown, in surah or juz N. Screenshots of 18:37 at 1360 x 900 and at 1278 x 773.
place_kept() {  # what verse out
  if [ "$(jq -r '.fault // empty' <<<"$3")" != "" ]; then fail "$1: $(jq -r .fault <<<"$3")"; return; fi
  echo "# $1: $(jq -r '"\(.top) at the top, \($v) at \(.at) px"' --arg v "$2" <<<"$3")"
  if [ "$(jq '.at != null and .at <= 3 and .at >= -3' <<<"$3")" == true ]; then
    pass "$1: $2 stays at the frame's top"
  else
    fail "$1: $2 stays at the frame's top: $(jq -c . <<<"$3")"
  fi
}
keep_place() {  # kind n s:a
  local s=${3%:*} a=${3#*:} what="$1 $2 read from $3" size out shot=""
  [ "$3" == 18:37 ] && shot=18-37
  resize_window 1360 900 || fail "the window takes the size 1360x900"
  out=$(probe_eval 120 "return readerProbe.readFrom('$1', $2, $s, $a)") || { fail "$what: measured"; return; }
  place_kept "$what, 1360x900" "$3" "$out"
  [ -n "$shot" ] && window_shot "$shot-1360x900"
  for size in "${WINDOW_SIZES[@]:1}" 1360x900; do
    resize_window "${size%x*}" "${size#*x}" || { fail "the window takes the size $size"; continue; }
    out=$(probe_eval 60 "return readerProbe.placeNow($s, $a)") || { fail "$what, $size: measured"; continue; }
    place_kept "$what, resized to $size" "$3" "$out"
    [ -n "$shot" ] && [ "$size" == 1278x773 ] && window_shot "$shot-$size"
  done
  for font in Scheherazade Amiri; do
    out=$(probe_eval 60 "return readerProbe.pickFont('$font', $s, $a)") || { fail "$what, font $font: measured"; continue; }
    place_kept "$what, the Qur'an font changed to $font" "$3" "$out"
  done
  # Resized while another screen is shown: the place is put back when the reader shows again.
  probe_eval 20 'showView("home"); return true' >/dev/null || fail "$what: Today shown"
  resize_window 1278 773 || fail "the window takes the size 1278x773"
  out=$(probe_eval 60 "showView('quran'); return readerProbe.placeNow($s, $a)") || { fail "$what, back from Today: measured"; return; }
  place_kept "$what, resized to 1278x773 on Today" "$3" "$out"
}
keep_place surah 18 18:37
keep_place juz 15 17:70

# The Qibla screen once its compass button has gone: nothing of it escapes the screen, so the panel
# below stands at the grid's gap.
probe_eval 20 'showView("qibla"); enableCompass(); return true' >/dev/null
for size in 1024x700 900x640; do
  resize_window "${size%x*}" "${size#*x}" || { fail "the window takes the size $size"; continue; }
  faults=$(probe_eval 60 "return layoutProbe.check('qibla')") || { fail "$size: the Qibla screen measured"; continue; }
  expect_eq "$size: Qibla without its compass button: all within reach, the panel at the grid's gap" \
    "$(jq -r 'join("; ")' <<<"$faults")" ""
done

# Offline only: Play pressed with no connection says so; a surah opened after it has its own caption.
resize_window 1360 900 || fail "the window takes the size 1360x900"
if page_services_reachable; then
  echo "# skipped the failed play: the recitation host may be reachable from here"
else
  out=$(probe_eval 120 "return readerProbe.openAfterFailedPlay(67)")
  expect_eq "a surah opened after a failed play shows its own caption" "$(jq -c . <<<"$out")" \
    "$(jq -nc --arg c "$(probe_eval 10 'return surahMeta(67).englishName' | jq -r .)" '{caption: $c, fault: false}')"
fi

stop_program
finish "the reader keeps its place and shows what was asked"
