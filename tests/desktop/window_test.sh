#!/usr/bin/env bash
# The shipped program's window as a new user meets it, on a desktop with a window manager: both
# themes with their pickers and their open lists, the web view's context menu, the rail held in
# view while the screen scrolls, the page's warnings in dialogs of the program's own, a start
# hidden in the tray laid out at the window's real size (its Today settings as after a normal
# start). Runs as "bash window_test.sh LUMARA ARTIFACT_DIR" on a 1920x1080 display inside
# dbus-run-session (see CMakeLists.txt).
set -uo pipefail
LUMARA="$(realpath "$1")"
ARTIFACTS="$2"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services
# A window manager, as on a user's desktop (the tray icon's window once upset GDK's bookkeeping
# there: a Gdk-CRITICAL at every start).
openbox > "$WORK/openbox.log" 2>&1 &
STARTED+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
expect "the window manager runs" wait_for 30 wm_running

# The page has drawn its Today settings: the right panel's middle holds text (antialiased text
# brings many colours; the panel's empty gradient only a few).
page_started() {
  local wx wy colours
  W=$(main_window "$LUMARA")
  [ -n "$W" ] && mapped "$W" || return 1
  read -r wx wy _ _ < <(geometry_of "$W")
  grab_png "$WORK/panel-middle.png" $((wx + 1035)) $((wy + 200)) 300 400 2>/dev/null || return 1
  colours=$(convert "$WORK/panel-middle.png" -format %k info: 2>/dev/null)
  [ "${colours:-0}" -gt 60 ]
}
# A region of the screen, as a file.
crop() {  # name x y w h
  grab_png "$WORK/$1.png" "$2" "$3" "$4" "$5"
}
same_image() {  # a b: at most 1000 pixels differ beyond a fuzz (a moved column differs in most)
  local diff
  diff=$(compare -metric AE -fuzz 10% "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)
  echo "# $1 / $2: ${diff%% *} pixels differ"
  [ "${diff%% *}" -lt 1000 ] 2>/dev/null
}
quit_program() {
  menu_choose "$LUMARA" 3  # "Quit Lumara"
  wait_for 30 gone "$PROG"
}
window_origin() { read -r WX WY _ _ < <(geometry_of "$W"); }

# --- the dark theme, its context menu, the rail while the screen scrolls ----------------------------
echo "# dark theme"
start_lumara dark || fail "the window maps"
expect "the page draws its settings" wait_for 120 page_started
sleep 1
screenshot window-dark
window_origin
# The whole panel, down to its foot (where a horizontal scroll bar would show).
crop panel-shown $((WX + 1030)) $((WY + 22)) 310 856
# The Method picker's open list: a pop-up of the program's own, drawn in the page's theme (a pixel
# of its rows, below the chosen first one, against the theme's field colour), kept as a screenshot.
near_colour() {  # #RRGGBB #RRGGBB: each channel within 16
  local a="$1" b="$2" i d
  for i in 1 3 5; do
    d=$((16#${a:i:2} - 16#${b:i:2}))
    [ "${d#-}" -le 16 ] || return 1
  done
}
list_ground() {  # the colour of the open list near its lower right corner
  local x y w h
  read -r x y w h < <(geometry_of "$(combo_window)")
  import -window root -crop "1x1+$((x + w - 8))+$((y + h - 8))" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}'
}
open_list_in() {  # theme field-colour
  window_click 1168 317
  expect "the Method picker opens its list ($1 theme)" wait_for 20 combo_open
  sleep 0.5
  screenshot "window-$1-picker"
  local ground
  ground=$(list_ground)
  if near_colour "$ground" "$2"; then pass "the open list is drawn in the $1 theme's colours"; else
    fail "the open list is drawn in the $1 theme's colours: ground $ground, expected $2"
  fi
  xdotool key Escape
  wait_for 20 not combo_open
}
open_list_in dark '#0F211C'
# The rail (left column) before and after the screen scrolls to its end.
crop rail-before $((WX + 20)) $((WY + 10)) 210 860
xdotool mousemove $((WX + 700)) $((WY + 500))
for _ in $(seq 15); do xdotool click 5; done
sleep 1
crop rail-after $((WX + 20)) $((WY + 10)) 210 860
screenshot window-dark-scrolled
expect "the rail stays in place while the screen scrolls" same_image rail-before rail-after

# A right click on the page offers no navigation (Back, Forward, Stop, Reload): on text that cannot be
# edited there is nothing to offer, so no menu opens.
window_click 700 300
xdotool click 3
expect "a right click on the page opens no browser menu" not wait_for 3 menu_open "$LUMARA"
xdotool key Escape

# Saving a schedule with no day, then with no surah, warns in the program's own dialog (see
# check_page_dialog), framed by the window manager with the program's name; after each answer the
# page goes on, and nothing is saved.
RAIL_SCHEDULE=(125 257)
RAIL_TODAY=(125 193)
FIRST_DAY=(381 283)
SAVE_SCHEDULE=(334 523)
FORM=(260 230 740 300)
grab_form() {  # file
  grab_ppm "$1" $((WX + FORM[0])) $((WY + FORM[1])) "${FORM[2]}" "${FORM[3]}"
}
form_changed() { grab_form "$WORK/form-now.ppm" && ! cmp -s "$WORK/form-before.ppm" "$WORK/form-now.ppm"; }
form_still() {
  grab_form "$WORK/form-a.ppm" && sleep 0.5 && grab_form "$WORK/form-b.ppm" &&
    cmp -s "$WORK/form-a.ppm" "$WORK/form-b.ppm"
}
grab_form "$WORK/form-before.ppm"
window_click "${RAIL_SCHEDULE[@]}"
wait_for 30 form_changed && wait_for 30 form_still
window_click "${SAVE_SCHEDULE[@]}"
check_page_dialog "no day" "$LUMARA" "$PROG" "Pick at least one day."
sleep 0.5
screenshot schedule-alert-after
expect "Return answers the dialog" answer_dialog Return
window_click "${FIRST_DAY[@]}"
window_click "${SAVE_SCHEDULE[@]}"
if check_page_dialog "no surah" "$LUMARA" "$PROG" "Add at least one surah."; then
  expect "a click on OK answers the dialog" click_dialog_button "$PROG" OK
else
  answer_dialog Return
fi
expect_eq "no schedule was saved" "$(kv lumara_qsched)" ""
window_click "${RAIL_TODAY[@]}"

# The theme button in the rail: the light theme with its pickers, and the "Light mode" switch on.
xdotool mousemove $((WX + 700)) $((WY + 500))
for _ in $(seq 15); do xdotool click 4; done
window_click 199 56
sleep 2
screenshot window-light
# The list follows the theme chosen while the program runs.
open_list_in light '#F8F2E1'
quit_program

# --- a start hidden in the tray, shown later: laid out at the window's size -----------------------
echo "# hidden start"
use_home hidden
seed_kv lumara_ai_model=desktop-test-model
"$LUMARA" --hidden > "$WORK/run-hidden.log" 2>&1 &
PROG=$!
STARTED+=($PROG)
# The restore comes after the Today settings are drawn: once it lands, they were drawn hidden.
expect "the hidden start's page runs" wait_for 120 local_storage_has lumara_ai_model desktop-test-model
expect "--hidden keeps the window unmapped" none_mapped "$LUMARA"
"$LUMARA" > "$WORK/second.log" 2>&1
expect "a second launch shows the window" wait_for 30 window_found "$LUMARA"
W=$(main_window "$LUMARA")
wait_for 30 mapped "$W"
wait_for 120 page_started
sleep 1
screenshot window-hidden-shown
window_origin
crop panel-hidden $((WX + 1030)) $((WY + 22)) 310 856
quit_program
expect "the Today settings after a hidden start are laid out as after a normal start (not the narrow layout)" \
  same_image panel-hidden panel-shown
cp "$WORK/panel-hidden.png" "$WORK/panel-shown.png" "$WORK"/run-*.log "$ARTIFACTS/" 2>/dev/null

# The program's log holds no GTK or GDK assertion and no missing media element or encoder.
log_faults() { grep -hE -- '-CRITICAL|-WARNING|GStreamer element|WebVTT' "$WORK"/run-*.log "$WORK/second.log"; }
expect_eq "the program's log is clean" "$(log_faults)" ""

finish "window test"
