#!/usr/bin/env bash
# lumara-invoke end to end: answers in request order against a real searches.db, bad lines
# answered with an error line, unknown names not found.
set -euo pipefail
INVOKE="$1"
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"' EXIT

out=$(printf '%s\n' \
  '{"cmd":"kv_set","args":{"key":"lumara_theme","value":"light"}}' \
  'not json at all' \
  '{"cmd":"kv_get","args":{"key":"lumara_theme"}}' \
  '{"cmd":"search_save","args":{"key":"k","query":"q","created":"2026-01-01T00:00:00.000Z","html":"<p>"}}' \
  '{"cmd":"search_list"}' \
  '{"cmd":"search_get","args":{"key":"k"}}' \
  '{"cmd":"search_delete","args":{"key":"k"}}' \
  '{"cmd":"kv_all"}' \
  '{"cmd":"Kv_all"}' \
  '{"args":{}}' \
  '{"cmd":"set_close_to_tray","args":{"enabled":false}}' \
  | "$INVOKE" --resources "$DATA/none" --data "$DATA/app")

expected='{"ok":null}
{"err":"invalid request: not JSON"}
{"ok":"light"}
{"ok":null}
{"ok":[{"key":"k","query":"q","created":"2026-01-01T00:00:00.000Z"}]}
{"ok":{"query":"q","created":"2026-01-01T00:00:00.000Z","html":"<p>"}}
{"ok":null}
{"ok":[{"key":"lumara_theme","value":"light"}]}
{"err":"Command Kv_all not found"}
{"err":"invalid request: \"cmd\" must be a string"}
{"ok":null}'

if [ "$out" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$out") || true
  exit 1
fi
test -f "$DATA/app/searches.db"
# The data persists for the next run.
again=$(echo '{"cmd":"kv_get","args":{"key":"lumara_theme"}}' | "$INVOKE" --resources "$DATA/none" --data "$DATA/app")
[ "$again" = '{"ok":"light"}' ]

# Requests nested far beyond any real one are refused before anything copies or writes them out,
# and the tool goes on answering.
repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }
deep=$( {
  echo "{\"cmd\":\"claude\",\"args\":{\"body\":$(repeat '[' 70000)$(repeat ']' 70000)}}"
  echo "{\"cmd\":\"kv_all\",\"args\":$(repeat '[' 90000)$(repeat ']' 90000)}"
  echo '{"cmd":"kv_get","args":{"key":"lumara_theme"}}'
} | "$INVOKE" --resources "$DATA/none" --data "$DATA/app")
expected_deep='{"err":"invalid request: JSON nested deeper than 128 levels"}
{"err":"invalid request: JSON nested deeper than 128 levels"}
{"ok":"light"}'
if [ "$deep" != "$expected_deep" ]; then
  diff <(echo "$expected_deep") <(echo "$deep") || true
  exit 1
fi
echo "invoke end-to-end: ok"
