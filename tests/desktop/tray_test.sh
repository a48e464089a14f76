#!/usr/bin/env bash
# The tray icon as a StatusNotifierItem: a stand-in watcher on the session bus gets the item, reads
# its properties and menu and sends it what a panel would (Activate, the menu's "clicked" events);
# a watcher that appears after start-up still gets the item, and the XEmbed icon serves while no
# watcher is on the bus. Runs inside:
#   bash own_display.sh "-screen 0 1280x800x24" dbus-run-session -- bash tray_test.sh \
#     LUMARA_TESTPAGE X_CLOSE_REQUEST ARTIFACT_DIR
set -uo pipefail
TESTPAGE="$(realpath "$1")"
CLOSE_REQUEST="$(realpath "$2")"
ARTIFACTS="$3"

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services  # an XEmbed tray host (trayer) runs too: the item must not show twice

hide_window() {
  "$CLOSE_REQUEST" "$W"
  wait_for 20 unmapped "$W"
}

# --- 1. a watcher on the bus before the program starts -----------------------------------------
echo "# watcher first"
start_watcher "$WORK/items-1.log" || fail "the stand-in watcher owns its name"
expect "the window maps" start_program "$TESTPAGE" first
expect "the item registers with the watcher" wait_for 30 registered "$WORK/items-1.log" 1
expect "the item's properties are readable and name its menu" read_item "$WORK/items-1.log"
case "$ITEM_SERVICE" in
  org.kde.StatusNotifierItem-$PROG-*) pass "the item registers under a bus name of its own" ;;
  *) fail "the item registers under a bus name of its own: $ITEM_SERVICE" ;;
esac
expect_eq "the item's path" "$ITEM_PATH" "/StatusNotifierItem"
sni describe "$ITEM_SERVICE" "$ITEM_PATH" > "$WORK/properties.txt"
sed 's/^/#   /' "$WORK/properties.txt"
expect_eq "Id" "$(item_property Id)" "main-tray"
expect_eq "Title" "$(item_property Title)" "Lumara"
expect_eq "Category" "$(item_property Category)" "ApplicationStatus"
expect_eq "Status" "$(item_property Status)" "Active"
expect_eq "the tooltip" "$(item_property ToolTip)" "Lumara — prayer times & adhan|"
expect_eq "a left click is Activate, not the menu" "$(item_property ItemIsMenu)" "False"
# The window icon's 32x32 pixels as ARGB (alpha first, then red, green, blue).
centre=$(convert "$(dirname "$0")/../../icons/32x32.png" -crop 1x1+16+16 -depth 8 txt:- |
  grep -o '#[0-9A-F]\{6\}' | tr 'A-F' 'a-f')
expect_eq "the icon's pixels are the window icon's" "$(item_property IconPixmap)" \
  "32x32:ok centre=#ff${centre#\#}"
expect_eq "the menu's layout" "$(sni menu "$ITEM_SERVICE" "$MENU_PATH" | tr '\n' ';')" \
  "Show Lumara|True|True;Stop adhan|True|True;Quit Lumara|True|True;"
expect "the test page ran to its end" wait_for 120 page_done
sleep 1
expect "no XEmbed icon beside the item" not tray_embedded

hide_window
expect "Activate (a left click in the panel) is answered" sni activate "$ITEM_SERVICE" "$ITEM_PATH"
expect "the window is shown again" wait_for 20 mapped "$W"
hide_window
expect "\"Show Lumara\" is clicked" item_menu_click "Show Lumara"
expect "\"Show Lumara\" shows the window" wait_for 20 mapped "$W"
expect "\"Stop adhan\" is clicked" item_menu_click "Stop adhan"
expect "\"Stop adhan\" reaches the page's stopAdhan" wait_for 20 kv_is t_stop called
expect "the window stays after \"Stop adhan\"" mapped "$W"
item_menu_click "Quit Lumara" 2>/dev/null  # the answer may not outrun the program's end
expect "\"Quit Lumara\" ends the program" wait_for 30 gone "$PROG"
expect_eq "quit ends with 0" "$(exit_code_of "$PROG")" "0"
stop_watcher

# --- 2. a watcher that appears after start-up (a panel started or restarted later) -------------
echo "# watcher later"
expect "the window maps" start_program "$TESTPAGE" later
expect "with no watcher the XEmbed icon is in the tray host" wait_for 30 tray_embedded
start_watcher "$WORK/items-2.log" || fail "the stand-in watcher owns its name"
expect "the item registers with a watcher that appears later" \
  wait_for 30 registered "$WORK/items-2.log" 1
expect "the item's properties are readable" read_item "$WORK/items-2.log"
expect "the XEmbed icon leaves the tray host" wait_for 20 not tray_embedded
hide_window
sni activate "$ITEM_SERVICE" "$ITEM_PATH"
expect "Activate shows the window" wait_for 20 mapped "$W"
stop_watcher
expect "the watcher gone, the XEmbed icon is back" wait_for 30 tray_embedded
# The page's notifications, its own and the adhan's, are all sent by its end, so that the click takes
# away every bubble that could map over the tray host and take the press (and close on it).
expect "the test page ran to its end" wait_for 120 page_done
hide_window
expect "the XEmbed icon is clicked" tray_click 1
expect_click_shows "a left click on the XEmbed icon shows the window"
start_watcher "$WORK/items-3.log" || fail "the stand-in watcher owns its name"
expect "a restarted watcher gets the item again" \
  wait_for 30 registered "$WORK/items-3.log" 1
read_item "$WORK/items-3.log"
expect "the XEmbed icon leaves again" wait_for 20 not tray_embedded
screenshot tray-item
item_menu_click "Quit Lumara" 2>/dev/null
expect "\"Quit Lumara\" ends the program" wait_for 30 gone "$PROG"
expect_eq "quit ends with 0" "$(exit_code_of "$PROG")" "0"

# The programs' logs hold no GTK, GDK or GLib assertion.
log_faults() { grep -hE -- '-CRITICAL|-WARNING' "$WORK"/run-*.log; }
expect_eq "the program's log is clean" "$(log_faults)" ""

finish "tray test"
