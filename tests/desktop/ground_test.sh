#!/usr/bin/env bash
# The window shows the page's ground colour from its first frame until the page paints: no light
# blank in the dark theme, the parchment ground when the page stored the light theme.
# usage: ground_test.sh LUMARA FIRST_PAINT_PROBE ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
PROBE="$2"
ARTIFACTS="$3"
source "$(dirname "$0")/lib.sh"

# Starts the program in profile $1 under the probe; sets REPORT (the probe's findings).
probe_start() {  # profile
  use_home "$1"
  "$PROBE" 180 > "$WORK/probe-$1.txt" &
  local probe=$!
  wait_for 30 grep -q '^ready' "$WORK/probe-$1.txt"
  "$LUMARA" > "$WORK/run-$1.log" 2>&1 &
  PROG=$!
  STARTED+=($PROG)
  wait "$probe"
  REPORT="$(cat "$WORK/probe-$1.txt")"
  screenshot "ground-$1-probe-end"
  echo "$REPORT" | sed 's/^/# /'
}
field() { awk -v k="$1" '$1 == k { $1 = ""; print substr($0, 2) }' <<<"$REPORT"; }
# Whether the colour "R G B" is within 8 of each channel of "#RRGGBB".
near() {  # "R G B" #RRGGBB
  local r g b
  read -r r g b <<<"$1"
  [ -n "$b" ] || return 1
  local want=$2
  local wr=$((16#${want:1:2})) wg=$((16#${want:3:2})) wb=$((16#${want:5:2}))
  [ $((r > wr ? r - wr : wr - r)) -le 8 ] && [ $((g > wg ? g - wg : wg - g)) -le 8 ] &&
    [ $((b > wb ? b - wb : wb - b)) -le 8 ]
}
# Blank frames show only where the machine is slower than the page: then they must be the ground.
ground_is() {  # colour
  local ground
  ground="$(field blank-ground)"
  [ -z "$ground" ] && { echo "# no blank frame was seen before the content"; return 0; }
  near "$ground" "$1"
}

# --- the dark theme (a first start) ----------------------------------------------------------
probe_start dark
expect "the dark start shows content" test -n "$(field content)"
expect "no light frame before the content (lightest blank: $(field blank-max-luma))" \
  test "$(field blank-max-luma)" -le 40
expect "the blank frames are the dark ground #0A1512 ($(field blank-ground))" ground_is '#0A1512'
screenshot ground-dark-first-content
kill "$PROG"
wait "$PROG" 2>/dev/null

# --- the light theme, as the page mirrored it to the host --------------------------------------
use_home light
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
  INSERT INTO kv VALUES('lumara_theme','light');"
probe_start light
expect "the light start shows content" test -n "$(field content)"
expect "the blank frames are the light ground #EFE7D1 ($(field blank-ground))" ground_is '#EFE7D1'
kill "$PROG"
wait "$PROG" 2>/dev/null

finish "ground colour"
