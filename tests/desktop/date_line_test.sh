#!/usr/bin/env bash
# Today's date line in the real window on an Arabic (Saudi Arabia) desktop, whose own calendar is Umm
# al-Qura, before any prayer-time service answers (offline): the first half is the Gregorian date, in
# the locale's words, read right to left; the Hijri date stands after the separator with "AH" after
# its year (probe/date-line.js). A screenshot of the line and of the window.
#   bash date_line_test.sh LUMARA_PROBE ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
ARTIFACTS="$2/date-line"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services

# The desktop's locale, made for the test from the system's locale sources (a test machine has
# none but C).
mkdir -p "$WORK/locale"
localedef -i ar_SA -f UTF-8 "$WORK/locale/ar_SA.UTF-8" || fail "the locale ar_SA.UTF-8 is made"
unset LC_ALL LANGUAGE LC_TIME LC_MESSAGES LC_CTYPE
export LOCPATH="$WORK/locale" LANG=ar_SA.UTF-8

start_with_probes date-line date-line
drawn() { [ "$(probe_eval 5 'return !!document.querySelector(".hero-dates .hero-sep")')" == true ]; }
expect "the date line is drawn" wait_for 60 drawn
sleep 1
m=$(probe_eval 20 'return dateLineProbe.measure()') || fail "the line is measured"
echo "# the line: $m"

expect_eq "the page has the desktop's locale and its calendar" "$(jq -r '[.locale, .calendar] | join(" ")' <<<"$m")" \
  "ar-SA islamic-umalqura"
expect_eq "the first half is the Gregorian date" \
  "$(jq '.gregorianYear as $y | (.first | contains($y | tostring)) and (.first | test("هـ|AH") | not)' <<<"$m")" true
expect_eq "the second half is the Hijri date, ending in AH" "$(jq '.second | test(" AH$")' <<<"$m")" true
expect_eq "the Gregorian half stands before the separator, the Hijri half after it" \
  "$(jq '.firstAt.right <= .sep.left + 0.5 and .secondAt.left >= .sep.right - 0.5' <<<"$m")" true
expect_eq "the Gregorian half reads right to left, its weekday first" \
  "$(jq '.weekdayAt.left >= .gregorianYearAt.right - 0.5' <<<"$m")" true
expect_eq "the Hijri half reads as written, \"AH\" at its end next to its year" \
  "$(jq '.ahAt.left >= .hijriYearAt.right - 0.5 and .ahAt.left - .hijriYearAt.right < 16 and .ahAt.right >= .secondAt.right - 0.5' <<<"$m")" true

read -r wx wy _ _ < <(geometry_of "$W")
read -r lx ly lw lh < <(jq -r '.lineBox | join(" ")' <<<"$m")
grab_png "$ARTIFACTS/date-line-ar-SA.png" $((wx + lx - 12)) $((wy + ly - 10)) $((lw + 24)) $((lh + 20)) &&
  echo "# screenshot: $ARTIFACTS/date-line-ar-SA.png"
window_shot today-ar-SA

stop_program
finish "Today's date line under an Arabic (Saudi Arabia) desktop"
