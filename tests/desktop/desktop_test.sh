#!/usr/bin/env bash
# The desktop program end to end. Runs inside:
#   xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash desktop_test.sh \
#     LUMARA_TESTPAGE LUMARA X_CLOSE_REQUEST ARTIFACT_DIR REAL_PAGE(yes|no)
# with HOME and the XDG folders in a temporary folder, a tray host (trayer), a notification daemon
# watched with dbus-monitor, and a stand-in browser registered for https links.
set -uo pipefail
TESTPAGE="$(realpath "$1")"
LUMARA="$(realpath "$2")"
CLOSE_REQUEST="$(realpath "$3")"
ARTIFACTS="$4"
REAL_PAGE="$5"

WORK="$(mktemp -d)"
mkdir -p "$ARTIFACTS"
STARTED=()
cleanup() {
  for pid in "${STARTED[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

use_home() {
  export HOME="$WORK/$1"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$HOME/.run"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  DB="$XDG_DATA_HOME/com.orvanta.lumara/searches.db"
  ENTRY="$XDG_CONFIG_HOME/autostart/com.orvanta.lumara.desktop"
  OPENED="$HOME/opened-links.txt"
  # A stand-in browser: the default handler of https links writes the link to a file.
  mkdir -p "$XDG_DATA_HOME/applications"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$OPENED" > "$HOME/browser.sh"
  chmod +x "$HOME/browser.sh"
  printf '[Desktop Entry]\nType=Application\nName=Test browser\nExec=%s %%u\nMimeType=x-scheme-handler/https;\n' \
    "$HOME/browser.sh" > "$XDG_DATA_HOME/applications/test-browser.desktop"
  printf '[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n' \
    > "$XDG_CONFIG_HOME/mimeapps.list"
}

FAILURES=0
pass() { echo "ok - $1"; }
fail() {
  echo "FAIL - $1"
  FAILURES=$((FAILURES + 1))
}
expect_eq() {  # description actual expected
  if [ "$2" == "$3" ]; then pass "$1"; else fail "$1: got [$2], expected [$3]"; fi
}
expect() {  # description command...
  local what="$1"
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# Polls `command...` every 0.1 s for up to `seconds`.
wait_for() {
  local seconds="$1"
  shift
  local tries=$((seconds * 10))
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

kv() { sqlite3 -cmd ".timeout 5000" "$DB" "SELECT value FROM kv WHERE key='$1'" 2>/dev/null; }
page_done() { [ "$(kv t_done)" == "yes" ]; }
# The program's windows titled exactly "Lumara" (xdotool matches names without regard to case, and
# the tray icon's window carries the title too).
program_windows() {
  local w
  for w in $(comm -12 <(xdotool search --name '^Lumara$' 2>/dev/null | sort) \
    <(xdotool search --classname "^$(basename "$1")\$" 2>/dev/null | sort)); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" == "Lumara" ] && echo "$w"
  done
}
main_window() { program_windows "$1" | head -1; }
# (xwininfo without a window id would wait for a click on a window: never call it so.)
mapped() { [ -n "$1" ] && xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
unmapped() { [ -n "$1" ] && xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsUnMapped'; }
# None of the program's "Lumara" windows is on screen (a window never shown may not exist yet).
none_mapped() {
  local w
  for w in $(program_windows "$1"); do mapped "$w" && return 1; done
  return 0
}
alive() { kill -0 "$1" 2>/dev/null; }
not() { ! "$@"; }
gone() { ! kill -0 "$1" 2>/dev/null; }
# The exit code of a program that should have ended; one still running is ended and reads "running".
exit_code_of() {
  if alive "$1"; then
    kill "$1"
    wait "$1" 2>/dev/null
    echo running
  else
    wait "$1"
    echo "$?"
  fi
}
window_found() { [ -n "$(main_window "$1")" ]; }

# The tray icon's window, embedded in the tray host, and a click on its middle. With no window
# manager to keep the panel on top, the tray host is raised first.
tray_click() {  # button
  local icon panel
  for panel in $(xdotool search --class '^trayer$' 2>/dev/null); do
    xdotool windowraise "$panel" 2>/dev/null
  done
  icon=$(xdotool search --classname '^main-tray$' 2>/dev/null | head -1)
  [ -n "$icon" ] || return 1
  local info x y w h
  info=$(xwininfo -id "$icon")
  x=$(awk '/Absolute upper-left X/{print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/{print $4}' <<<"$info")
  w=$(awk '/Width:/{print $2}' <<<"$info")
  h=$(awk '/Height:/{print $2}' <<<"$info")
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click "$1"
}
tray_embedded() {
  local icon
  icon=$(xdotool search --classname '^main-tray$' 2>/dev/null | head -1)
  [ -n "$icon" ] && mapped "$icon"
}
popup_menu() {  # the program's popup menu on screen, if any
  local w
  for w in $(xdotool search --onlyvisible --classname "^$(basename "$1")\$" 2>/dev/null); do
    if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
menu_open() { popup_menu "$1" >/dev/null; }
geometry_of() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }
menu_choose() {  # program, position of the item from 1 (of the tray menu's 3 items)
  # A menu that has only just appeared can drop a click on a loaded machine: close it and try
  # again, up to three times.
  local attempt menu x y w h
  for attempt in 1 2 3; do
    tray_click 3 || return 1
    wait_for 20 menu_open "$1" || return 1
    menu=$(popup_menu "$1")
    sleep $((attempt))
    read -r x y w h < <(geometry_of "$menu")
    xdotool mousemove $((x + w / 2)) $((y + (2 * $2 - 1) * h / 6)) sleep 0.5 click 1
    sleep 1
    menu_open "$1" || return 0
    echo "# the menu is still open after the click at item $2 (attempt $attempt)"
    xdotool key Escape
    sleep 0.5
  done
  return 0
}

# --- services of the desktop session -----------------------------------------------------------
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
  >/dev/null 2>&1 &
STARTED+=($!)
dbus-monitor "interface='org.freedesktop.Notifications',member='Notify'" > "$WORK/notify.log" 2>&1 &
STARTED+=($!)
/usr/lib/notification-daemon/notification-daemon >/dev/null 2>&1 &
STARTED+=($!)
sleep 1

# --- 1. a normal start: window, page, bridge, tray ---------------------------------------------
echo "# normal start"
use_home profile
"$TESTPAGE" > "$WORK/run1.log" 2>&1 &
P1=$!
STARTED+=($P1)
expect "the window maps" wait_for 120 window_found "$TESTPAGE"
W=$(main_window "$TESTPAGE")
wait_for 30 mapped "$W"
expect "the window is mapped" mapped "$W"
expect_eq "the window's title" "$(xdotool getwindowname "$W" 2>/dev/null)" "Lumara"
geometry=$(xwininfo -id "$W" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
expect_eq "the window's size" "$geometry" "1360x900"
expect "the window cannot be made smaller than 900x640" \
  grep -q 'program specified minimum size: 900 by 640' <(xprop -id "$W" WM_NORMAL_HINTS)
expect "the launch-at-login entry appears: the page's first command reached the host" \
  wait_for 60 test -f "$ENTRY"
expect_eq "the entry starts this program hidden" "$(grep '^Exec=' "$ENTRY")" "Exec=$TESTPAGE --hidden"
expect "the test page ran to its end" wait_for 120 page_done
expect_eq "set_autostart answered" "$(kv t_first)" "ok:null"
expect_eq "get_autostart reads the entry" "$(kv t_get_autostart)" "ok:true"
expect_eq "a plugin call outside the table is refused" "$(kv t_acl_autostart)" \
  "err:Command plugin:autostart|enable not allowed by ACL"
expect_eq "window changes are refused" "$(kv t_acl_window_show)" \
  "err:Command plugin:window|show not allowed by ACL"
expect_eq "the logging plugin is refused" "$(kv t_acl_log)" "err:Command plugin:log|log not allowed by ACL"
expect_eq "an allowed window query is answered" "$(kv t_window_title)" 'ok:"Lumara"'
expect_eq "the window reads as visible" "$(kv t_window_visible)" "ok:true"
expect_eq "an allowed call Lumara does not implement says so" "$(kv t_unsupported)" \
  "err:Command plugin:menu|new is allowed but not supported by Lumara"
expect_eq "an unknown command is not found" "$(kv t_not_found)" "err:Command nope not found"
expect_eq "bad arguments are rejected with the reader's text" "$(kv t_bad_args)" \
  'err:invalid args `enabled` for command `set_autostart`: invalid type: string "yes", expected a boolean'
expect_eq "answers keep their key order" "$(kv t_key_order)" "query,created,html"
expect_eq "event.listen subscribes" "$(kv t_listen)" "function"
expect_eq "notifications are permitted" "$(kv t_notify_granted)" "ok:true"
expect_eq "the permission request is granted" "$(kv t_notify_request)" 'ok:"granted"'
expect_eq "a notification is sent" "$(kv t_notify_send)" "ok:null"
expect "the notification reached the daemon" grep -q '"Desktop test notification"' "$WORK/notify.log"
expect_eq "a plain http link is refused" "$(kv t_open_http)" "err:only https links are allowed"
expect_eq "an https link is handed to the browser" "$(kv t_open_https)" "ok:null"
expect "the browser received the link" wait_for 20 grep -qx 'https://example.org/lumara-test' "$OPENED"
expect "only that link was opened" test "$(wc -l < "$OPENED")" -eq 1
case "$(kv t_frame)" in
  'answered {"err":"Command kv_set not allowed by ACL"}' | unreachable*)
    pass "a frame of another origin gets nothing" ;;
  *) fail "a frame of another origin gets nothing: $(kv t_frame)" ;;
esac
expect_eq "the frame's call wrote nothing" "$(kv t_frame_write)" ""
expect_eq "the adhan event reaches the page's listener" "$(kv t_adhan)" '"Test"'
expect "the adhan notification reached the daemon" grep -q '"It is time for Test' "$WORK/notify.log"
sleep 1
import -window root "$ARTIFACTS/desktop-window.png" && echo "# screenshot: $ARTIFACTS/desktop-window.png"

expect "the tray icon is embedded in the tray host" wait_for 30 tray_embedded
"$CLOSE_REQUEST" "$W"
expect "closing hides the window" wait_for 20 unmapped "$W"
sleep 1
expect "the program keeps running in the tray" alive "$P1"
tray_click 1
expect "a left click on the tray icon shows the window" wait_for 20 mapped "$W"
sleep 0.5
expect "a left click opens no menu" not menu_open "$TESTPAGE"

expect "the tray menu opens on a right click" menu_choose "$TESTPAGE" 2  # "Stop adhan"
expect "the tray item \"Stop adhan\" reaches the page" wait_for 20 test "$(kv t_stop)" == called
expect "the window stays after \"Stop adhan\"" mapped "$W"

"$CLOSE_REQUEST" "$W"
wait_for 20 unmapped "$W"
start_ns=$(date +%s%N)
"$TESTPAGE" --hidden > "$WORK/second.log" 2>&1
expect_eq "a second launch ends with 0" "$?" "0"
echo "# the second launch took $((($(date +%s%N) - start_ns) / 1000000)) ms"
expect "a second launch, even with --hidden, shows the first one's window" wait_for 20 mapped "$W"
expect "the second launch opened no window of its own" test "$(program_windows "$TESTPAGE" | wc -l)" -eq 1

tray_click 3
wait_for 20 menu_open "$TESTPAGE"
import -window root "$ARTIFACTS/desktop-tray-menu.png" && echo "# screenshot: $ARTIFACTS/desktop-tray-menu.png"
xdotool key Escape
sleep 0.5
menu_choose "$TESTPAGE" 3  # "Quit Lumara"
expect "\"Quit Lumara\" ends the program" wait_for 30 gone "$P1"
expect_eq "quit ends with 0" "$(exit_code_of "$P1")" "0"

# --- 2. a hidden start (as launched at login), same profile ------------------------------------
echo "# hidden start"
sqlite3 "$DB" "DELETE FROM kv WHERE key LIKE 't\_%' ESCAPE '\\'"
rm -f "$ENTRY"
"$TESTPAGE" --hidden > "$WORK/run2.log" 2>&1 &
P2=$!
STARTED+=($P2)
expect "the page runs while the window is hidden" wait_for 120 page_done
expect "--hidden keeps the window unmapped" none_mapped "$TESTPAGE"
expect_eq "the page sees the window hidden" "$(kv t_window_visible)" "ok:false"
expect_eq "the page's storage persisted from the first run" "$(kv t_runs)" "2"
expect_eq "the adhan event reaches the hidden window's page" "$(kv t_adhan)" '"Test"'
"$TESTPAGE" > "$WORK/third.log" 2>&1
expect_eq "a second launch ends with 0" "$?" "0"
expect "the second launch shows the hidden window" wait_for 20 window_found "$TESTPAGE"
W=$(main_window "$TESTPAGE")
expect "the shown window is mapped" wait_for 20 mapped "$W"
kill "$P2"
wait "$P2" 2>/dev/null

# --- 3. close-to-tray switched off by the page: closing ends the program ----------------------
echo "# close to tray off"
sqlite3 "$DB" "DELETE FROM kv WHERE key LIKE 't\_%' ESCAPE '\\'; INSERT INTO kv VALUES('t_close_to_tray','off')"
"$TESTPAGE" > "$WORK/run3.log" 2>&1 &
P3=$!
STARTED+=($P3)
expect "the test page ran to its end" wait_for 120 page_done
W=$(main_window "$TESTPAGE")
expect "the window is mapped" wait_for 30 mapped "$W"
"$CLOSE_REQUEST" "$W"
expect "closing ends the program" wait_for 30 gone "$P3"
expect_eq "the program ends with 0" "$(exit_code_of "$P3")" "0"

# --- 4. the program as shipped, with the real page --------------------------------------------
# The page restores its persisted settings from the host at start (kv_all): a setting seeded in
# searches.db reaching the page's local storage shows the real page's calls reaching the host.
local_storage_has() {  # key value
  local file="$XDG_DATA_HOME/com.orvanta.lumara/webview/localstorage/lumara_app_0.localstorage"
  [ -f "$file" ] || return 1
  local want
  want=$(printf '%s' "$2" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F')
  [ "$(sqlite3 -cmd ".timeout 5000" "$file" "SELECT hex(value) FROM ItemTable WHERE key='$1'" 2>/dev/null)" == "$want" ]
}
if [ "$REAL_PAGE" == "yes" ]; then
  echo "# the real page"
  use_home shipped
  mkdir -p "$(dirname "$DB")"
  sqlite3 "$DB" "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
                 INSERT INTO kv VALUES('lumara_ai_model','desktop-test-model')"
  "$LUMARA" > "$WORK/run4.log" 2>&1 &
  P4=$!
  STARTED+=($P4)
  expect "the window maps" wait_for 120 window_found "$LUMARA"
  W=$(main_window "$LUMARA")
  expect "the window is mapped" wait_for 30 mapped "$W"
  expect_eq "the window's title" "$(xdotool getwindowname "$W" 2>/dev/null)" "Lumara"
  expect "the page's start-up reaches the host (its settings are restored from searches.db)" \
    wait_for 120 local_storage_has lumara_ai_model desktop-test-model
  expect "the first start turns launch at login on" wait_for 60 test -f "$ENTRY"
  expect_eq "the entry starts the program hidden" "$(grep '^Exec=' "$ENTRY")" "Exec=$LUMARA --hidden"
  sleep 3
  import -window root "$ARTIFACTS/desktop-real-page.png" && echo "# screenshot: $ARTIFACTS/desktop-real-page.png"
  menu_choose "$LUMARA" 3  # "Quit Lumara"
  expect "\"Quit Lumara\" ends the program" wait_for 30 gone "$P4"
  expect_eq "quit ends with 0" "$(exit_code_of "$P4")" "0"
else
  echo "skip - the real page is not part of this build; the shipped program was not started"
fi

if [ "$FAILURES" -ne 0 ]; then
  echo "# $FAILURES failure(s); windows:"
  xwininfo -root -tree | grep -v '(has no name)'
  echo "# logs:"
  for log in "$WORK"/run*.log; do echo "## $log"; tail -20 "$log"; done
  exit 1
fi
echo "# desktop test: all passed"
