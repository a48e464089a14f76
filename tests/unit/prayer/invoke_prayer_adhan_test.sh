#!/usr/bin/env bash
# lumara-invoke end to end for prayer_times and reschedule_adhans: today's times on the zone's
# clock, and an adhan a few seconds ahead that fires on time, once, and only for the newest schedule.
set -euo pipefail
INVOKE="$1"
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

times_re='^\{"ok":\{"Fajr":"([0-9]{2}:[0-9]{2})","Sunrise":"([0-9]{2}:[0-9]{2})","Dhuhr":"([0-9]{2}:[0-9]{2})","Asr":"([0-9]{2}:[0-9]{2})","Maghrib":"([0-9]{2}:[0-9]{2})","Isha":"([0-9]{2}:[0-9]{2})"\}\}$'

# A place in each zone: its times run through the day in order, with dhuhr around midday.
check_zone() {
  local zone="$1" lat="$2" lon="$3" method="$4"
  local out
  out=$(echo "{\"cmd\":\"prayer_times\",\"args\":{\"lat\":$lat,\"lon\":$lon,\"method\":\"$method\",\"madhab\":\"0\"}}" \
    | TZ="$zone" "$INVOKE" --resources "$DATA/none" --data "$DATA/app")
  [[ "$out" =~ $times_re ]] || fail "$zone: $out"
  local previous="" t
  for t in "${BASH_REMATCH[@]:1}"; do
    [[ -z "$previous" || "$t" > "$previous" ]] || fail "$zone: times out of order: $out"
    previous="$t"
  done
  local dhuhr="${BASH_REMATCH[3]}"
  [[ "$dhuhr" > "11:30" && "$dhuhr" < "13:30" ]] || fail "$zone: dhuhr $dhuhr"
  echo "$zone: $out"
}
check_zone Asia/Riyadh 21.4225 39.8262 4
check_zone Asia/Kolkata 28.6139 77.209 1
check_zone America/New_York 40.7128 -74.006 2

# Rejections travel back as error lines.
out=$(echo '{"cmd":"prayer_times","args":{"lat":"21","lon":39,"method":"4","madhab":"0"}}' \
  | "$INVOKE" --resources "$DATA/none" --data "$DATA/app")
[ "$out" = '{"err":"invalid args `lat` for command `prayer_times`: invalid type: string \"21\", expected f64"}' ] \
  || fail "string latitude: $out"

# Two schedules in a row: the first is retired by the second; a past slot never fires.
start=$(date +%s%3N)
# Margins leave room for a slow process start on a loaded machine.
old=$((start + 2500))
at=$((start + 3000))
log="$DATA/adhan.log"
printf '%s\n' \
  "{\"cmd\":\"reschedule_adhans\",\"args\":{\"slots\":[{\"at_ms\":$old,\"label\":\"Old\"}]}}" \
  "{\"cmd\":\"reschedule_adhans\",\"args\":{\"slots\":[[$at,\"Maghrib\"],{\"label\":\"Past\",\"at_ms\":$((start - 1000))}]}}" \
  | "$INVOKE" --resources "$DATA/none" --data "$DATA/app" --wait-ms 4500 \
  | while IFS= read -r line; do echo "$(date +%s%3N) $line"; done > "$log"

expected='{"ok":null}
{"ok":null}
{"notification":{"title":"Lumara · Adhān","body":"It is time for Maghrib — اللّٰهُ أَكْبَر"}}
{"event":"adhan-fire","payload":"Maghrib"}'
actual=$(cut -d' ' -f2- "$log")
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  fail "adhan lines"
fi
fired=$(sed -n 4p "$log" | cut -d' ' -f1)
(( fired >= at )) || fail "fired $((at - fired)) ms early"
(( fired - at < 1500 )) || fail "fired $((fired - at)) ms late"
echo "adhan fired $((fired - at)) ms after its time"
echo "invoke prayer and adhan: ok"
