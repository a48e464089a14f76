#!/usr/bin/env bash
# The program as a native Wayland client, under a headless Wayland compositor (weston) with no X
# display at all: the window with its web view and page, the page's calls, notifications, launch at
# login, the adhan event, and the tray item registered with a stand-in watcher and driven through
# it. Runs inside:
#   dbus-run-session -- bash wayland_test.sh LUMARA_TESTPAGE LUMARA ARTIFACT_DIR REAL_PAGE(yes|no)
set -uo pipefail
TESTPAGE="$(realpath "$1")"
LUMARA="$(realpath "$2")"
ARTIFACTS="$3"
REAL_PAGE="$4"

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# No X display to fall back to: GTK opens the Wayland display or the program cannot start.
unset DISPLAY
export GDK_BACKEND=wayland

# The compositor keeps its socket in a folder of its own: each profile below has its own runtime
# folder, and the clients find the socket by its full path.
COMPOSITOR_RUN="$WORK/compositor"
mkdir -p "$COMPOSITOR_RUN"
chmod 700 "$COMPOSITOR_RUN"
# --debug lets a client take screenshots; the pixman renderer needs no GPU.
XDG_RUNTIME_DIR="$COMPOSITOR_RUN" weston --backend=headless-backend.so --use-pixman \
  --width=1600 --height=1000 --socket=lumara-test --idle-time=0 --debug \
  > "$WORK/weston.log" 2>&1 &
STARTED+=($!)
export WAYLAND_DISPLAY="$COMPOSITOR_RUN/lumara-test"
expect "the compositor runs" wait_for 30 test -S "$WAYLAND_DISPLAY"
screenshot_wayland() {  # name (without .png)
  local folder="$WORK/shot-$1"
  mkdir -p "$folder"
  (cd "$folder" && timeout 20 weston-screenshooter) || return 1
  mv "$folder"/*.png "$ARTIFACTS/$1.png" && echo "# screenshot: $ARTIFACTS/$1.png"
}
# Two screenshots differ in at least N pixels (a window of the program covers over a million).
screens_differ() {  # name name N
  local diff
  # (compare may write the count in floating-point notation)
  diff=$(compare -metric AE -fuzz 5% "$ARTIFACTS/$1.png" "$ARTIFACTS/$2.png" null: 2>&1 |
    awk '{ printf "%d", $1 }')
  echo "# $1 / $2: $diff pixels differ"
  [ "$diff" -ge "$3" ] 2>/dev/null
}

dbus-monitor "interface='org.freedesktop.Notifications',member='Notify'" > "$WORK/notify.log" 2>&1 &
STARTED+=($!)
# Debian's notification daemon is an X11 program: a stand-in server takes the notifications here.
/usr/bin/python3 "$(dirname "$0")/notification_server.py" > "$WORK/notification-server.log" 2>&1 &
STARTED+=($!)
notifications_on_bus() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications 2>/dev/null | grep -q true
}
expect "the notification server runs" wait_for 20 notifications_on_bus
start_watcher "$WORK/items.log" || fail "the stand-in watcher owns its name"

# --- 1. the test page: the bridge, notifications, launch at login, the tray item ----------------
# Started hidden, as at login: the tray item's Activate is what brings the window to the screen.
echo "# test page under Wayland"
use_home wayland
"$TESTPAGE" --hidden > "$WORK/run-wayland.log" 2>&1 &
PROG=$!
STARTED+=($PROG)
expect "the test page runs to its end" wait_for 120 page_done
expect_eq "set_autostart answered" "$(kv t_first)" "ok:null"
expect "the launch-at-login entry is written" test -f "$ENTRY"
expect_eq "the page sees its window hidden" "$(kv t_window_visible)" "ok:false"
expect_eq "a notification is sent" "$(kv t_notify_send)" "ok:null"
expect "the notification reached the daemon" grep -q '"Desktop test notification"' "$WORK/notify.log"
expect_eq "the adhan event reaches the page" "$(kv t_adhan)" '"Test"'
expect "the adhan notification reached the daemon" grep -q '"It is time for Test' "$WORK/notify.log"
expect "the tray item registers with the watcher" wait_for 30 registered "$WORK/items.log" 1
expect "the item's properties are readable" read_item "$WORK/items.log"
expect_eq "the menu's layout" "$(sni menu "$ITEM_SERVICE" "$MENU_PATH" | tr '\n' ';')" \
  "Show Lumara|True|True;Stop adhan|True|True;Quit Lumara|True|True;"
expect "the screen without the window is taken" screenshot_wayland wayland-hidden
expect "Activate (a left click in the panel) is answered" sni activate "$ITEM_SERVICE" "$ITEM_PATH"
sleep 3
expect "the screen with the window is taken" screenshot_wayland wayland-testpage
expect "Activate brings the window with its page to the screen" \
  screens_differ wayland-hidden wayland-testpage 500000
expect "\"Stop adhan\" is clicked" item_menu_click "Stop adhan"
expect "\"Stop adhan\" reaches the page's stopAdhan" wait_for 20 kv_is t_stop called
item_menu_click "Quit Lumara" 2>/dev/null
expect "\"Quit Lumara\" ends the program" wait_for 30 gone "$PROG"
expect_eq "quit ends with 0" "$(exit_code_of "$PROG")" "0"

# --- 2. the program as shipped, with the real page ---------------------------------------------
if [ "$REAL_PAGE" == "yes" ]; then
  echo "# the real page under Wayland"
  use_home shipped
  mkdir -p "$(dirname "$DB")"
  sqlite3 "$DB" "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
                 INSERT INTO kv VALUES('lumara_ai_model','desktop-test-model')"
  before=$(registrations "$WORK/items.log")
  "$LUMARA" > "$WORK/run-shipped.log" 2>&1 &
  PROG=$!
  STARTED+=($PROG)
  expect "the page's start-up reaches the host" \
    wait_for 120 local_storage_has lumara_ai_model desktop-test-model
  expect "the tray item registers" wait_for 30 registered "$WORK/items.log" $((before + 1))
  read_item "$WORK/items.log"
  sleep 3
  expect "the window is on the screen" screenshot_wayland wayland-real-page
  expect "the screen shows the page" screens_differ wayland-hidden wayland-real-page 500000
  item_menu_click "Quit Lumara" 2>/dev/null
  expect "\"Quit Lumara\" ends the program" wait_for 30 gone "$PROG"
  expect_eq "quit ends with 0" "$(exit_code_of "$PROG")" "0"
else
  echo "skip - the real page is not part of this build; the shipped program was not started"
fi

# A headless compositor has no input devices, so no seat: GTK's own look-ups of the keyboard and
# pointer assert there (any GTK program does, the notification daemon as well); nothing else may.
log_faults() {
  grep -hE -- '-CRITICAL|-WARNING' "$WORK"/run-*.log | grep -vE "assertion 'GDK_IS_(SEAT \(seat\)|DEVICE \(device\))' failed"
}
expect_eq "the program's log is clean" "$(log_faults)" ""
if [ "$FAILURES" -ne 0 ]; then
  echo "## weston"
  tail -20 "$WORK/weston.log"
fi
finish "wayland test"
