#!/usr/bin/env bash
# The adhan heard in the real window. The window stays hidden in the tray and the page is never
# touched (no gesture unlocks its audio); a sound server's null output is recorded while a prayer
# time comes, and its level per 100 ms is kept as an artifact.
#  (a) The recordings host reachable (a local stand-in answers for it over HTTPS, named and trusted
#      only inside this test's private mount namespace): the recording sounds at the adhan time and
#      falls silent after "Stop adhan" from the tray.
#  (b) The recordings host unreachable: the beep and the du'a clip sound instead, and "Stop adhan"
#      silences the du'a recitation too.
#  (c) The recordings host unreachable at the first prayer and reachable again by the next, two
#      minutes later (a host event for one prayer is matched to a prayer less than a minute ahead
#      too), with nothing stopped in between: the fallback sounds at the first, and the next one
#      tries the recording again and is heard.
#   bash adhan_test.sh LUMARA LEVEL_TRACE ARTIFACT_DIR
set -uo pipefail

# Replacing /etc/hosts and the CA bundle for this test alone takes a private mount namespace, which
# takes root.
if [ -z "${LUMARA_PRIVATE_MOUNTS:-}" ]; then
  if ! unshare -m --propagation private true 2>/dev/null; then
    echo "skip - no private mount namespace here (it needs root): the adhan was not checked"
    exit 77
  fi
  LUMARA_PRIVATE_MOUNTS=1 exec unshare -m --propagation private bash "$0" "$@"
fi

LUMARA="$1"
LEVEL_TRACE="$2"
ARTIFACTS="$3/adhan"
source "$(dirname "$0")/lib.sh"
start_session_services

RECORDINGS_HOST=www.islamcan.com
# A loopback address of this run's own, so that runs on one machine at the same time never meet.
ADDR="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
# RMS on the 16-bit scale above which a 100 ms window counts as sound (the null sink's silence is 0).
LOUD=100
# How late after the adhan time the first sound may come. Unloaded it comes within a second (the
# page's first use of the media engine, the recording's request); with the whole suite running it
# has come after three and a half. The delay is measured and kept in delays.txt; the bound fails a
# sound that never comes (refused without a gesture, a player that cannot read the clip).
LATEST=15000
DELAYS="$ARTIFACTS/delays.txt"
: > "$DELAYS"
# Keeps a measured delay: what, ms.
note_delay() { echo "# $1: $2 ms" | tee -a "$DELAYS"; }

now_ms() { date +%s%3N; }

# --- the stand-in recordings host: its name, a CA trusted for this namespace, the server ---------
TLS="$WORK/tls"
mkdir -p "$TLS"
(
  cd "$TLS" || exit 1
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Lumara test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout ca.key -out ca.pem 2>/dev/null &&
    openssl req -newkey rsa:2048 -nodes -subj "/CN=$RECORDINGS_HOST" -keyout host.key -out host.csr 2>/dev/null &&
    printf 'subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
      "$RECORDINGS_HOST" > host.ext &&
    openssl x509 -req -in host.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
      -extfile host.ext -out host.pem 2>/dev/null &&
    cat /etc/ssl/certs/ca-certificates.crt ca.pem > bundle.crt &&
    { echo "$ADDR $RECORDINGS_HOST"; cat /etc/hosts; } > hosts
) || { fail "the test's certificates could not be made"; finish "adhan"; }
mount --bind "$TLS/bundle.crt" /etc/ssl/certs/ca-certificates.crt &&
  mount --bind "$TLS/hosts" /etc/hosts ||
  { fail "the stand-in host could not be named and trusted"; finish "adhan"; }

# The recording it serves: a steady 440 Hz tone of a minute (the beep is 880 Hz, so the two tell apart).
sox -n -r 44100 -c 1 "$WORK/tone.wav" synth 60 sine 440 vol 0.5 &&
  lame --quiet -b 64 "$WORK/tone.wav" "$WORK/tone.mp3" ||
  { fail "the stand-in recording could not be made"; finish "adhan"; }

SERVED="$WORK/served.log"
start_recordings_host() {
  : > "$SERVED"
  python3 "$(dirname "$0")/recordings_host.py" "$ADDR" "$TLS/host.pem" "$TLS/host.key" \
    "$WORK/tone.mp3" "$SERVED" 2> "$WORK/recordings-host.log" &
  HOST_PID=$!
  STARTED+=($HOST_PID)
  # Reached by name and trusted through the system bundle, as the web view will reach it.
  wait_for 30 curl -sf -o /dev/null "https://$RECORDINGS_HOST/probe"
}

# --- a sound server with a null output, and the level of its monitor -----------------------------
PULSE_DIR="$WORK/pulse"
mkdir -p "$PULSE_DIR/home" "$PULSE_DIR/run"
chmod 700 "$PULSE_DIR/run"
HOME="$PULSE_DIR/home" XDG_RUNTIME_DIR="$PULSE_DIR/run" pulseaudio -n --daemonize=no \
  --exit-idle-time=-1 --use-pid-file=no --log-target="file:$PULSE_DIR/pulse.log" \
  -L "module-null-sink sink_name=lumara_out" \
  -L "module-native-protocol-unix socket=$PULSE_DIR/native auth-anonymous=1" &
STARTED+=($!)
export PULSE_SERVER="unix:$PULSE_DIR/native"
sound_server_up() { pactl info >/dev/null 2>&1; }
expect "the sound server runs" wait_for 30 sound_server_up

TRACE=""
# The trace as it grows, read in the test's own shell where the polls run (ten times a second for
# minutes: a process for each look was most of the test's processor): the moment of its last window,
# and of its last window with sound. TRACE_PART holds a line not yet written whole.
TRACE_FD="" TRACE_PART="" TRACE_LAST=0 TRACE_LAST_LOUD=0
trace_follow() {
  local line stamp rms
  while :; do
    if ! IFS= read -r line <&"$TRACE_FD"; then
      TRACE_PART+=$line
      return 0
    fi
    line=$TRACE_PART$line
    TRACE_PART=""
    stamp=${line%% *}
    rms=${line#* }
    rms=${rms%% *}
    # The level has one decimal: in tenths it compares as a whole number.
    [[ $stamp =~ ^[0-9]+$ && $rms =~ ^[0-9]+\.[0-9]$ ]] || continue
    TRACE_LAST=$stamp
    ((10#${rms/./} > LOUD * 10)) && TRACE_LAST_LOUD=$stamp
  done
}
# The trace's last window is stamped at or after the moment $1 (ms).
trace_reaches() { trace_follow; ((TRACE_LAST >= $1)); }
start_level_trace() {  # artifact name
  TRACE="$ARTIFACTS/$1"
  : > "$TRACE"
  [ -n "$TRACE_FD" ] && exec {TRACE_FD}<&-
  exec {TRACE_FD}< "$TRACE"
  TRACE_PART="" TRACE_LAST=0 TRACE_LAST_LOUD=0
  local fifo="$WORK/$1.fifo"
  mkfifo "$fifo"
  "$LEVEL_TRACE" 16000 440 880 < "$fifo" > "$TRACE" &
  STARTED+=($!)
  parec -d lumara_out.monitor --raw --format=s16le --channels=1 --rate=16000 --latency-msec=20 > "$fifo" &
  RECORDER=$!
  STARTED+=($RECORDER)
  wait_for 30 trace_reaches "$(now_ms)"
}
stop_level_trace() { kill "$RECORDER" 2>/dev/null; }
# Moments (ms) of the trace's windows with sound, and what the trace says between two moments.
first_sound_after() { awk -v from="$1" -v loud=$LOUD '$1 > from && $2 > loud { print $1; exit }' "$TRACE"; }
# Whether a window with sound comes after the moment $1: its exit status, for the polls.
sounded_after() { trace_follow; ((TRACE_LAST_LOUD > $1)); }
last_sound() { awk -v loud=$LOUD '$2 > loud { last = $1 } END { print last }' "$TRACE"; }
silent_between() { awk -v from="$1" -v to="$2" -v loud=$LOUD '$1 > from && $1 <= to && $2 > loud { bad = 1 } END { exit bad }' "$TRACE"; }
sound_throughout() { awk -v from="$1" -v to="$2" -v loud=$LOUD '$1 > from && $1 <= to { n++; if ($2 <= loud) bad = 1 } END { exit bad || n == 0 }' "$TRACE"; }
# The highest level of a tone (the trace's column: 3 for 440 Hz, 4 for 880 Hz) between two moments,
# in the windows where it carries at least a quarter of the level: a window where another sound
# starts or stops sharply spreads a little of it over every tone (the recording's first window
# shows about 2 % at 880 Hz), and the beep carries about two thirds of its windows.
tone_peak_between() { awk -v from="$1" -v to="$2" -v c="$3" '$1 > from && $1 <= to && $c * 4 >= $2 && $c > top { top = $c } END { printf "%d", top }' "$TRACE"; }
# Whether a tone carries (four fifths of the level) every window with sound between two moments,
# judged over the part of each window that sounds (the trace's last column): on a loaded machine the
# player skips a stretch now and then, the sink's silence fills it, and a tone that sounds whole in
# the rest of the window carries less of the whole window's level (in a window that sounds for a
# share f, the tone's level over the whole window is f times its level over that part, the window's
# level the square root of f times). A window whose sound lasts less than one period of the tone
# cannot tell it.
tone_carries() {  # from to column hz
  awk -v from="$1" -v to="$2" -v c="$3" -v hz="$4" -v loud=$LOUD '
    $1 > from && $1 <= to && $2 > loud && $NF * 0.1 >= 1 / hz { n++; if ($c < 0.8 * $2 * sqrt($NF)) bad = 1 }
    END { exit bad || n == 0 }' "$TRACE"
}
between() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }

# --- the profile: prayer times typed in, the alert in the adhan mode, the du'a after it -----------
# The page reads its settings at start before the host's copy is restored, so a first start puts the
# host's copy into the web view's storage; every run then starts from a copy of that profile, with
# the start-up recitation switched off so that nothing sounds before the adhan.
use_home primed
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
  INSERT INTO kv VALUES('lumara_manual','1');
  INSERT INTO kv VALUES('lumara_times','{}');
  INSERT INTO kv VALUES('lumara_azan_enable','1');
  INSERT INTO kv VALUES('lumara_azan_mode','adhan');
  INSERT INTO kv VALUES('lumara_postadhan','1');
  INSERT INTO kv VALUES('lumara_bismillah','0');"
start_level_trace level-start-up.txt
LAUNCHED=$(now_ms)
"$LUMARA" --hidden > "$WORK/run-primed.log" 2>&1 &
PROG=$!
STARTED+=($PROG)
expect "the first start restores the settings into the web view's storage" \
  wait_for 120 local_storage_has lumara_bismillah 0
# Until the restore, nothing said no: the start-up recitation, the page's own clips, plays hidden.
sounded_since() { sounded_after "$1"; }
expect "the start-up recitation is heard" wait_for 60 sounded_since "$LAUNCHED"
stop_level_trace
expect "the tray icon is embedded" wait_for 60 tray_embedded
menu_choose "$LUMARA" 3 # "Quit Lumara"
expect "\"Quit Lumara\" ends the first start" wait_for 30 gone "$PROG"

STORAGE_FILE=webview/localstorage/lumara_app_0.localstorage
# Writes KEY = VALUE into the web view's storage of the current profile while no program runs.
storage_put() {  # key value
  local hex
  hex=$(printf '%s' "$2" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n')
  sqlite3 -cmd ".timeout 5000" "$XDG_DATA_HOME/com.orvanta.lumara/$STORAGE_FILE" \
    "INSERT OR REPLACE INTO ItemTable(key, value) VALUES('$1', X'$hex')"
}
# A location typed by the user, so that the times are drawn at once, with no location service.
expect "the location is stored" storage_put lumara_city \
  '{"name":"Makkah","lat":21.4225,"lon":39.8262,"tz":"","manual":true}'

# Starts the program hidden in profile $1 (a copy of the primed one) with Fajr typed in as the next
# minute at least LEAD seconds ahead, and waits until the page has handed its schedule to the host
# (its launch-at-login choice is sent after the schedule; both are answered in order). The adhan
# time, in ms, is ADHAN_AT. A start slower than the lead is tried again with a longer lead. With a
# second argument, Dhuhr is typed in too, that many minutes after Fajr; its time is NEXT_AT.
start_hidden_with_adhan() {  # profile [minutes-to-dhuhr]
  local lead=20 attempt gap=$((${2:-0} * 60))
  for attempt in 1 2 3; do
    rm -rf "${WORK:?}/$1"
    cp -a "$WORK/primed" "$WORK/$1"
    use_home "$1"
    rm -f "$ENTRY"
    local at
    at=$(minute_ahead "$lead")
    # Typed times name a time of today: wait past midnight rather than straddle it.
    while [ "$(date -d "@$((at + gap))" +%F)" != "$(date +%F)" ]; do
      sleep 5
      at=$(minute_ahead "$lead")
    done
    local times="{\"Fajr\":\"$(date -d "@$at" +%H:%M)\"}"
    if [ "$gap" -gt 0 ]; then
      times="{\"Fajr\":\"$(date -d "@$at" +%H:%M)\",\"Dhuhr\":\"$(date -d "@$((at + gap))" +%H:%M)\"}"
    fi
    NEXT_AT=$(((at + gap) * 1000))
    sqlite3 -cmd ".timeout 5000" "$DB" "INSERT OR REPLACE INTO kv VALUES('lumara_times','$times')"
    storage_put lumara_times "$times"
    ADHAN_AT=$((at * 1000))
    echo "# $1: Fajr at $(date -d "@$at" +%T) (attempt $attempt)"
    local started
    started=$(now_ms)
    "$LUMARA" --hidden > "$WORK/run-$1.log" 2>&1 &
    PROG=$!
    STARTED+=($PROG)
    if wait_for 120 test -f "$ENTRY" && [ "$(now_ms)" -lt $((ADHAN_AT - 2000)) ]; then
      echo "# $1: schedule handed over $(($(now_ms) - started)) ms after the start"
      return 0
    fi
    echo "# $1: the start took $(($(now_ms) - started)) ms, more than the lead; again with a longer one"
    kill "$PROG"
    wait "$PROG" 2>/dev/null
    lead=$((lead * 2))
  done
  return 1
}

# Waits until the trace covers the moment $1 (ms).
trace_covers() { wait_for "${2:-60}" trace_reaches "$1"; }
# Waits until sound has come after the adhan time, or the trace has passed the latest it may come.
sound_or_past_latest() { sounded_after "$ADHAN_AT" || trace_reaches $((ADHAN_AT + LATEST)); }
wait_for_adhan_sound() { wait_for 200 sound_or_past_latest; }
# Waits for the adhan's first sound: silence before its time, sound within LATEST after it, the
# delay noted. Sets ONSET (the adhan time when nothing sounded, so that the checks after it still
# run). A window is stamped when its 100 ms have been read: sound within the second reads by 1100 ms.
hear_adhan_onset() {  # path-label what-sounds trace-ms-needed-after-the-onset
  wait_for_adhan_sound
  expect "silence until the adhan time" silent_between 0 "$ADHAN_AT"
  ONSET=$(first_sound_after "$ADHAN_AT")
  trace_covers $((${ONSET:-$ADHAN_AT} + $3))
  note_delay "$1 adhan time to the end of the first window with sound" "${ONSET:+$((ONSET - ADHAN_AT))}"
  expect "$2 is heard at the adhan time" between "${ONSET:-0}" "$ADHAN_AT" $((ADHAN_AT + LATEST))
  ONSET=${ONSET:-$ADHAN_AT}
}

# --- (a) the recording plays ---------------------------------------------------------------------
echo "# (a) the recordings host reachable"
expect "the stand-in recordings host answers by name over trusted HTTPS" start_recordings_host
expect "the program starts hidden with its schedule" start_hidden_with_adhan online
start_level_trace level-online.txt
expect "the window stays hidden" none_mapped "$LUMARA"
hear_adhan_onset "(a)" "the recording" 4000
expect "it sounds on without a break" sound_throughout "$((ONSET + 100))" $((ONSET + 3000))
expect "what sounds is the recording's 440 Hz" tone_carries "$ONSET" $((ONSET + 3000)) 3 440
expect "the recording came from the recordings host" grep -q ' GET /audio/adhan/azan1.mp3 ' "$SERVED"
# Where the time to the first sound goes: the host's notification, the page's request.
NOTIFIED=$(awk '/member=Notify/ { for (i = 1; i <= NF; i++) if ($i ~ /^time=/) { split(substr($i, 6), t, "."); printf "%.0f\n", t[1] * 1000 + int(substr(t[2] "000", 1, 3)) } }' "$WORK/notify.log" | tail -1)
REQUESTED=$(awk '/ GET \/audio\/adhan\// { print $1; exit }' "$SERVED")
note_delay "(a) adhan time to the host's notification" "${NOTIFIED:+$((NOTIFIED - ADHAN_AT))}"
note_delay "(a) adhan time to the recording's request" "${REQUESTED:+$((REQUESTED - ADHAN_AT))}"
cp "$SERVED" "$ARTIFACTS/served-online.log"
expect "the window is still hidden" none_mapped "$LUMARA"
screenshot adhan-playing-hidden
expect "\"Stop adhan\" is chosen from the tray" menu_choose "$LUMARA" 2
STOPPED=$(now_ms)
trace_covers $((STOPPED + 4000))
LAST=$(last_sound)
note_delay "(a) the tray menu closed (\"Stop adhan\") to the end of the last window with sound" "${LAST:+$((LAST - STOPPED))}"
expect "silence from a second after \"Stop adhan\"" silent_between $((STOPPED + 1000)) $((STOPPED + 4000))
BEEP=$(tone_peak_between "$ADHAN_AT" "$STOPPED" 4)
expect "no beep: the recording did not fail (880 Hz level: $BEEP)" test "$BEEP" -lt $LOUD
stop_level_trace
kill "$HOST_PID"
menu_choose "$LUMARA" 3
expect "the program ends" wait_for 30 gone "$PROG"

# --- (b) the recordings host unreachable: the beep and the du'a ---------------------------------
echo "# (b) the recordings host unreachable"
expect "the program starts hidden with its schedule" start_hidden_with_adhan offline
start_level_trace level-offline.txt
hear_adhan_onset "(b)" "the fallback" 5000
BEEP=$(tone_peak_between $((ONSET - 100)) $((ONSET + 1000)) 4)
expect "the beep's 880 Hz is heard (its level: $BEEP)" test "$BEEP" -gt $((LOUD * 10))
# The beep is over after 0.8 s; what sounds on is the du'a clip.
expect "the du'a clip sounds after the beep" sound_throughout $((ONSET + 1200)) $((ONSET + 4000))
expect "the window is still hidden" none_mapped "$LUMARA"
expect "\"Stop adhan\" is chosen from the tray" menu_choose "$LUMARA" 2
STOPPED=$(now_ms)
trace_covers $((STOPPED + 4000))
LAST=$(last_sound)
note_delay "(b) the tray menu closed (\"Stop adhan\") to the end of the last window with sound" "${LAST:+$((LAST - STOPPED))}"
expect "the du'a recitation is silent from a second after \"Stop adhan\"" \
  silent_between $((STOPPED + 1000)) $((STOPPED + 4000))
stop_level_trace
# The du'a card stays open for the user to read.
menu_choose "$LUMARA" 1 # "Show Lumara"
W=$(main_window "$LUMARA")
expect "\"Show Lumara\" shows the window" wait_for 30 mapped "$W"
sleep 2
screenshot dua-card-after-stop
menu_choose "$LUMARA" 3
expect "the program ends" wait_for 30 gone "$PROG"

# --- (c) a failed recording, then the next prayer -------------------------------------------------
# Nothing is stopped after the first prayer: a failed recording must not leave the adhan reading as
# still playing, which silenced every later prayer.
echo "# (c) the recordings host unreachable at Fajr, reachable again by Dhuhr two minutes later"
expect "the program starts hidden with Fajr and Dhuhr two minutes apart" start_hidden_with_adhan retry 2
start_level_trace level-retry.txt
# What the fallback sounds is (b)'s to check; under load its du'a clip may be heard before the beep.
hear_adhan_onset "(c) Fajr" "the fallback" 2000
expect "the stand-in recordings host answers again" start_recordings_host
# The du'a clip (32 s, started at most LATEST after Fajr) has ended before Dhuhr.
FAJR_AT=$ADHAN_AT
ADHAN_AT=$NEXT_AT
wait_for_adhan_sound
expect "silence from the du'a's end until Dhuhr" silent_between $((FAJR_AT + 50000)) "$ADHAN_AT"
ONSET=$(first_sound_after "$ADHAN_AT")
trace_covers $((${ONSET:-$ADHAN_AT} + 4000))
note_delay "(c) Dhuhr time to the end of the first window with sound" "${ONSET:+$((ONSET - ADHAN_AT))}"
expect "Dhuhr is heard at its time" between "${ONSET:-0}" "$ADHAN_AT" $((ADHAN_AT + LATEST))
ONSET=${ONSET:-$ADHAN_AT}
expect "what sounds at Dhuhr is the recording's 440 Hz" tone_carries "$ONSET" $((ONSET + 3000)) 3 440
expect "Dhuhr asked the recordings host for the recording again" grep -q ' GET /audio/adhan/azan1.mp3 ' "$SERVED"
cp "$SERVED" "$ARTIFACTS/served-retry.log"
expect "the window is still hidden" none_mapped "$LUMARA"
expect "\"Stop adhan\" is chosen from the tray" menu_choose "$LUMARA" 2
stop_level_trace
kill "$HOST_PID"
menu_choose "$LUMARA" 3
expect "the program ends" wait_for 30 gone "$PROG"
cp "$WORK/pulse/pulse.log" "$ARTIFACTS/pulse.log" 2>/dev/null
finish "adhan"
