#!/usr/bin/env bash
# The desktop program end to end. Runs inside:
#   bash own_display.sh "-screen 0 1280x800x24" dbus-run-session -- bash desktop_test.sh \
#     LUMARA_TESTPAGE LUMARA X_CLOSE_REQUEST ARTIFACT_DIR REAL_PAGE(yes|no)
# with HOME and the XDG folders in a temporary folder, a tray host (trayer), a notification daemon
# watched with dbus-monitor, and a stand-in browser registered for https links.
set -uo pipefail
TESTPAGE="$(realpath "$1")"
LUMARA="$(realpath "$2")"
CLOSE_REQUEST="$(realpath "$3")"
ARTIFACTS="$4"
REAL_PAGE="$5"

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services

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
expect_eq "a request nested too deep is refused by the bridge" "$(kv t_deep_body)" \
  "err:invalid message: JSON nested deeper than 128 levels"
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
screenshot desktop-window

expect "the tray icon is embedded in the tray host" wait_for 30 tray_embedded
"$CLOSE_REQUEST" "$W"
expect "closing hides the window" wait_for 20 unmapped "$W"
sleep 1
expect "the program keeps running in the tray" alive "$P1"
expect "the tray icon is clicked" tray_click 1
expect_click_shows "a left click on the tray icon shows the window"
sleep 0.5
expect "a left click opens no menu" not menu_open "$TESTPAGE"

expect "the tray menu opens on a right click" menu_choose "$TESTPAGE" 2  # "Stop adhan"
expect "the tray item \"Stop adhan\" reaches the page" wait_for 20 kv_is t_stop called
expect "the window stays after \"Stop adhan\"" mapped "$W"

"$CLOSE_REQUEST" "$W"
wait_for 20 unmapped "$W"
start_ns=$(date +%s%N)
"$TESTPAGE" --hidden > "$WORK/second.log" 2>&1
expect_eq "a second launch ends with 0" "$?" "0"
echo "# the second launch took $((($(date +%s%N) - start_ns) / 1000000)) ms"
expect "a second launch, even with --hidden, shows the first one's window" wait_for 20 mapped "$W"
expect "the second launch opened no window of its own" test "$(program_windows "$TESTPAGE" | wc -l)" -eq 1

menu_press "$TESTPAGE"
screenshot desktop-tray-menu
xdotool key Escape
wait_for 20 not menu_open "$TESTPAGE"
menu_release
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

# --- 4. the page's alert, confirm and prompt, answered in the program's own dialogs -------------
echo "# the page's dialogs"
use_home dialogs
seed_kv t_dialogs=on
"$TESTPAGE" > "$WORK/run-dialogs.log" 2>&1 &
P5=$!
STARTED+=("$P5")
expect "the window maps" wait_for 120 window_found "$TESTPAGE"
W=$(main_window "$TESTPAGE")
# A loaded machine delays key releases enough for the X server's autorepeat to double typed letters.
xset r off 2>/dev/null
# One dialog of the test page: what it shows (see check_page_dialog), its answer (keys, or "click"
# and a button's label), and what the page's call gave back, stored as t_KEY once it returned.
# False when no dialog of the program's own opens: the page then waits on a dialog no case answers.
dialog_case() {  # what texts answer key returned
  check_page_dialog "$1" "$TESTPAGE" "$P5" "$2" || return 1
  expect_eq "the page waits for the answer ($1)" "$(kv "t_$4")" ""
  if [[ $3 == click* ]]; then
    expect "a click on ${3#click } answers it ($1)" click_dialog_button "$P5" "${3#click }"
  else
    # shellcheck disable=SC2086 # the answer is a list of keys
    expect "$3 answers it ($1)" answer_dialog $3
  fi
  expect_eq "the page's call gives back the answer ($1)" "$(wait_for 20 kv_is "t_$4" "$5"; kv "t_$4")" "$5"
}
dialog_case "alert" 'Saved <b>nothing</b> & "kept" it' Return alert returned &&
  dialog_case "confirm, OK" 'Delete <i>this</i> schedule?' "click OK" confirm_ok true &&
  dialog_case "confirm, Escape" 'Delete & leave?' Escape confirm_escape false &&
  dialog_case "prompt, its default text" $'Name <u>it</u>:\nentry: Fajr & <Dhuhr>' Return \
    prompt_default '"Fajr & <Dhuhr>"' &&
  dialog_case "prompt, a typed text" $'Another name:\nentry: Asr' "ctrl+a D h u h r Return" \
    prompt_typed '"Dhuhr"' &&
  dialog_case "prompt, Escape" $'No name:\nentry: Isha' Escape prompt_escape null
expect "the page ran to its end" wait_for 20 page_done
kill "$P5"
wait "$P5" 2>/dev/null

# --- 5. the program as shipped, with the real page --------------------------------------------
# The page restores its persisted settings from the host at start (kv_all): a setting seeded in
# searches.db reaching the page's local storage shows the real page's calls reaching the host.
if [ "$REAL_PAGE" == "yes" ]; then
  echo "# the real page"
  use_home shipped
  seed_kv lumara_ai_model=desktop-test-model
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
  screenshot desktop-real-page
  menu_choose "$LUMARA" 3  # "Quit Lumara"
  expect "\"Quit Lumara\" ends the program" wait_for 30 gone "$P4"
  expect_eq "quit ends with 0" "$(exit_code_of "$P4")" "0"
else
  echo "skip - the real page is not part of this build; the shipped program was not started"
fi

finish "desktop test"
