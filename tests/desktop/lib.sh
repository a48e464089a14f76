#!/usr/bin/env bash
# What every desktop test shares: a private HOME per profile, checks that print "ok"/"FAIL", polling,
# finding the program's windows, the tray host and its menu, and the desktop session's services.
# Sourced by the desktop test scripts, which run inside
#   bash own_display.sh "-screen 0 1280x800x24" dbus-run-session -- bash SCRIPT ...
# A script sets ARTIFACTS before sourcing this file and calls start_session_services once.

WORK="$(mktemp -d)"
mkdir -p "$ARTIFACTS"
STARTED=()
cleanup() {
  sql_close
  for pid in "${STARTED[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

use_home() {
  sql_close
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
  if [ "${HTTPS_HANDLER:-stand-in}" == none ]; then
    no_https_handler
  else
    printf '[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n' \
      > "$XDG_CONFIG_HOME/mimeapps.list"
  fi
}
# The profile as on a desktop with no program for https links: the stand-in and every browser that
# the system lists for them are taken off the links.
no_https_handler() {
  local handlers="test-browser.desktop;" f
  for f in /usr/share/applications/*.desktop /usr/local/share/applications/*.desktop; do
    [ -f "$f" ] && grep -q 'x-scheme-handler/https' "$f" && handlers+="$(basename "$f");"
  done
  printf '[Removed Associations]\nx-scheme-handler/https=%s\n' "$handlers" > "$XDG_CONFIG_HOME/mimeapps.list"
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

# A pause of SECONDS with no process: read waits out its time on a FIFO that never gets data (this
# shell holds both ends). The polls pause many times a second, and a sleep is a fork and an exec each
# time, dear on a virtual machine. Without the FIFO, sleep does it.
if mkfifo "$WORK/nap" 2>/dev/null && exec {NAP_FD}<>"$WORK/nap"; then
  nap() { read -r -t "$1" -u "$NAP_FD" _; return 0; }
else
  nap() { sleep "$1"; }
fi

# Polls `command...` every 0.1 s for up to `seconds`.
wait_for() {
  local seconds="$1" wait_for_try
  shift
  for ((wait_for_try = 0; wait_for_try < seconds * 10; wait_for_try++)); do
    "$@" && return 0
    nap 0.1
  done
  return 1
}

# xdotool's window search, one id a line. A window that vanishes while xdotool reads it (a bubble,
# a tooltip or a menu closing) ends the search with an X error and no ids; it then looks again.
xsearch() {  # xdotool search arguments...
  local out
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    out=$(xdotool search "$@" 2>&1)
    [[ $out == *"X Error of failed request"* ]] || break
  done
  grep -E '^[0-9]+$' <<<"$out"
  return 0
}
# The first whole minute (epoch seconds) that begins at least SECONDS from now: a time typed as
# HH:MM that is due as soon as the work before it can be done.
minute_ahead() {  # seconds
  echo $(( ($(date +%s) + $1 + 59) / 60 * 60 ))
}
# --- the profile's searches.db, read through one sqlite3 kept open ---------------------------------
# The polls read the kv table many times a second, and a sqlite3 started for each read is a fork and
# an exec: on a virtual machine they took a third of a probe test's processor. One sqlite3 serves the
# profile's database instead: started by a read in the test's own shell, so that the command
# substitutions share it (they run one at a time), it reads statements from a FIFO and ends each
# answer with a line of its own. use_home closes it, since another profile is another file.
SQL_DB="" SQL_PID="" SQL_IN="" SQL_OUT=""
SQL_END="-- end of the answer --"
sql_close() {
  [ -n "$SQL_PID" ] || return 0
  exec {SQL_IN}>&- {SQL_OUT}<&-
  # Ended, not left to see its input close: every process started since it holds its input too.
  kill "$SQL_PID" 2>/dev/null
  wait "$SQL_PID" 2>/dev/null  # this shell's own is reaped; one a subshell inherited is not its child
  SQL_DB="" SQL_PID="" SQL_IN="" SQL_OUT=""
}
sql_open() {
  [ -n "$SQL_PID" ] && [ "$SQL_DB" == "$DB" ] && kill -0 "$SQL_PID" 2>/dev/null && return 0
  # Not in a command substitution, whose sqlite3 would end with it; not before the program has made
  # the file (or the test seeded it).
  [ "$BASHPID" == "$$" ] && [ -f "$DB" ] || return 1
  sql_close
  rm -f "$WORK/sql-in" "$WORK/sql-out"
  mkfifo "$WORK/sql-in" "$WORK/sql-out" || return 1
  sqlite3 -batch -cmd ".timeout 5000" "$DB" < "$WORK/sql-in" > "$WORK/sql-out" 2>> "$WORK/sql-errors.log" &
  SQL_PID=$!
  # Read-write on our side of its input: a write never meets a closed pipe (a signal that would end
  # the test) should it have ended; the answer's end is then missing and the read gives up.
  exec {SQL_IN}<> "$WORK/sql-in" {SQL_OUT}< "$WORK/sql-out"
  SQL_DB=$DB
}
# Runs STATEMENT on the profile's database: its rows, a line each, in SQL_ROWS. An error (a lock
# held past five seconds, the file not there yet) leaves no rows; its text goes to sql-errors.log.
# Where no sqlite3 is open, one runs for the statement.
sql() {  # statement
  local line n=0
  SQL_ROWS=""
  if sql_open; then
    printf '%s;\n.print %s\n' "$1" "$SQL_END" >&"$SQL_IN"
    while IFS= read -r -t 20 -u "$SQL_OUT" line; do
      [ "$line" == "$SQL_END" ] && return 0
      if ((n++)); then SQL_ROWS+=$'\n'; fi
      SQL_ROWS+=$line
    done
    # No end of the answer: that sqlite3 is gone or stuck; this statement runs on its own.
    sql_close
  fi
  SQL_ROWS=$(sqlite3 -cmd ".timeout 5000" "$DB" "$1" 2>> "$WORK/sql-errors.log")
}
# The value of KEY in KV_VALUE, as a command substitution gives it (no trailing line ends); empty
# when there is none.
kv_read() {  # key
  sql "SELECT value FROM kv WHERE key='$1'"
  KV_VALUE=$SQL_ROWS
  while [[ $KV_VALUE == *$'\n' ]]; do KV_VALUE=${KV_VALUE%$'\n'}; done
}
kv() { kv_read "$1"; printf '%s\n' "$KV_VALUE"; }
kv_is() { kv_read "$1"; [ "$KV_VALUE" == "$2" ]; }  # key value (read anew on each call: a condition to poll)
# Puts rows into the kv table of the profile's searches.db before the program starts.
seed_kv() {  # key=value...
  mkdir -p "$(dirname "$DB")"
  sqlite3 "$DB" "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)"
  local pair
  for pair in "$@"; do sqlite3 "$DB" "INSERT OR REPLACE INTO kv VALUES('${pair%%=*}','${pair#*=}')"; done
}
page_done() { kv_is t_done yes; }
# The program's windows titled exactly "Lumara" (xdotool matches names without regard to case, and
# the tray icon's window carries the title too).
program_windows() {
  local w
  for w in $(comm -12 <(xsearch --name '^Lumara$' | sort) \
    <(xsearch --classname "^$(basename "$1")\$" | sort)); do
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

# The window of the screen's top level that holds window $1 (for the icon, the tray host's panel).
toplevel_of() {  # window
  local w=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/{print $4}')
  while parent=$(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id:/{print $4}'); do
    [ -n "$parent" ] || return 1
    [ $((parent)) -eq $((root)) ] && { echo $((w)); return 0; }
    w=$parent
  done
  return 1
}

# "x y w h" on the screen of a window as xwininfo lists children: its size WxH+x+y (the place in its
# parent) and its place on the screen, +X+Y (either may be negative: +-100).
listed_rect() {  # size place
  local h=${1#*x} place=${2#+}
  echo "${place%%+*} ${place#*+} ${1%%x*} ${h%%[+-]*}"
}
# Whether a window on screen lies over the icon's rectangle x y w h above the tray host's panel: it
# would take a click meant for the icon. (On a 1280-wide screen a bubble of the daemon covers the
# tray host at the top right, and a new one maps above the panel; with no window manager the
# program's window covers it whenever it is shown.)
icon_covered() {  # icon x y w h
  local shown panel id size pos bx by bw bh
  shown=" $(xsearch --onlyvisible --name '' | tr '\n' ' ') "
  panel=$(toplevel_of "$1") || return 1
  shift
  # The screen's windows from the top down: whichever of the panel and a window over the icon comes
  # first decides.
  while read -r id size pos; do
    [ $((id)) -eq "$panel" ] && return 1
    [[ $shown == *" $((id)) "* ]] || continue
    read -r bx by bw bh <<<"$(listed_rect "$size" "$pos")"
    ((bx < $1 + $3 && $1 < bx + bw && by < $2 + $4 && $2 < by + bh)) && return 0
  done < <(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1, $(NF-1), $NF}')
  return 1
}

# Takes away every notification sent so far, shown or still on its way (the daemon numbers them
# from 1): a bubble that the daemon maps late, after a look has found the tray icon uncovered, takes
# the press meant for it.
close_notifications() {
  local id sent
  sent=$(grep -c 'member=Notify$' "$WORK/notify.log" 2>/dev/null)
  for ((id = 1; id <= ${sent:-0}; id++)); do
    gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
      --method org.freedesktop.Notifications.CloseNotification "$id" >/dev/null 2>&1
  done
  return 0
}
# The pointer on the middle of the tray icon's window, embedded in the tray host, once the icon can
# take a click there: the notifications sent so far taken away, the tray host raised above the other
# windows (no window manager keeps the panel on top, and the program raises its window when it shows
# it), no window over the icon, and the icon where it was half a second before (the tray host moves
# its icons when another one joins or leaves). Fails when that does not come.
tray_point() {
  local panel icon x y w h seen="" end=$((SECONDS + 60))
  close_notifications
  while ((SECONDS < end)); do
    icon=$(xsearch --classname '^main-tray$' | head -1)
    [ -n "$icon" ] || return 1
    for panel in $(xsearch --class '^trayer$'); do
      xdotool windowraise "$panel" 2>/dev/null
    done
    read -r x y w h < <(geometry_of "$icon")
    [ -n "$h" ] || return 1
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    if [ "$(geometry_of "$icon")" == "$x $y $w $h" ] && ! icon_covered "$icon" "$x" "$y" "$w" "$h"; then
      [ "$seen" == "$x $y $w $h" ] && return 0
      seen="$x $y $w $h"
    else
      seen=""
    fi
    nap 0.5
  done
  echo "# the tray icon stayed covered or kept moving: $(xdotool getmouselocation)"
  return 1
}
# tray_point, and what lies under the pointer noted for tray_report; when the icon cannot take a
# click, what it met is reported.
tray_aim() {
  if ! tray_point; then
    echo "# no press was sent"
    tray_report
    return 1
  fi
  TRAY_PRESS="the pointer $(xdotool getmouselocation 2>&1), over $(windows_under_pointer) at $(date +%s.%N)"
}
tray_click() {  # button
  tray_aim || return 1
  xdotool click "$1" || { echo "# the press was not sent"; tray_report; return 1; }
}
# After a left click on the tray icon: the window W maps, else what the click met is reported.
expect_click_shows() {  # description
  if wait_for 20 mapped "$W"; then
    pass "$1"
  else
    fail "$1"
    tray_report
  fi
}
# The windows under the pointer, from the screen's top level down to the deepest one on screen there
# (the one a press goes to).
windows_under_pointer() {
  local X Y SCREEN WINDOW w id size pos found bx by bw bh chain=""
  eval "$(xdotool getmouselocation --shell 2>/dev/null)"
  w=$(xwininfo -root | awk '/Window id:/{print $4}')
  while :; do
    found=""
    while read -r id size pos; do
      read -r bx by bw bh <<<"$(listed_rect "$size" "$pos")"
      ((bx <= X && X < bx + bw && by <= Y && Y < by + bh)) && mapped "$id" && { found=$id; break; }
    done < <(xwininfo -children -id "$w" 2>/dev/null | awk '$1 ~ /^0x/ {print $1, $(NF-1), $NF}')
    [ -n "$found" ] || break
    chain+="$found \"$(xdotool getwindowname "$found" 2>/dev/null)\" > "
    w=$found
  done
  echo "${chain% > }"
}
# What a click meant for the tray icon met, for a check that failed: the program's icon windows with
# their map state, geometry and parent, the tray host's panels with what they hold, the notification
# daemon's bubbles, the pointer and the windows under it, and the notifications sent so far.
tray_report() {
  local w
  for w in $(xsearch --classname '^main-tray$'); do
    echo "# tray icon $w: $(xwininfo -id "$w" 2>&1 | awk '/Map State/{print $3}'), at $(geometry_of "$w"), in $(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id:/{print $4}')"
  done
  for w in $(xsearch --class '^trayer$'); do
    xwininfo -tree -id "$w" 2>&1 | grep -E '^ +0x' | sed "s/^/# panel $w: /"
  done
  for w in $(xsearch --onlyvisible --classname '^notification-daemon$'); do
    echo "# the daemon's window $w on screen: $(xdotool getwindowname "$w" 2>/dev/null), at $(geometry_of "$w")"
  done
  echo "# the press: ${TRAY_PRESS:-none}"
  echo "# now: the pointer $(xdotool getmouselocation 2>&1), over $(windows_under_pointer) at $(date +%s.%N)"
  [ -f "$WORK/notify.log" ] && grep -E 'time=|^ +string' "$WORK/notify.log" | sed 's/^/# notify.log: /' | tail -40
}
tray_embedded() {
  local icon
  icon=$(xsearch --classname '^main-tray$' | head -1)
  [ -n "$icon" ] && mapped "$icon"
}
popup_menu() {  # the program's popup menu on screen, if any
  local w
  for w in $(xsearch --onlyvisible --classname "^$(basename "$1")\$"); do
    if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
menu_open() { popup_menu "$1" >/dev/null; }
# The open list of a picker of the page in the program $LUMARA: a combo pop-up of its own, if any.
combo_window() {
  local w
  for w in $(xsearch --onlyvisible --classname "^$(basename "$LUMARA")\$"); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q COMBO && echo "$w" && return 0
  done
  return 1
}
combo_open() { combo_window >/dev/null; }
geometry_of() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }
# Opens the tray menu with the right button and keeps the button down while the menu is open; let
# it go with menu_release once the menu is gone. GTK closes a menu opened by a press when the button
# comes up away from the menu more than half a second after the press, and a loaded X server can
# stamp a plain click's release that late.
menu_press() {  # program
  tray_aim || return 1
  xdotool mousedown 3
  wait_for 20 menu_open "$1" && return 0
  echo "# the tray menu did not open"
  tray_report
  xdotool mouseup 3
  return 1
}
# The button comes up over the icon, where a right button's release does nothing.
menu_release() { xdotool mouseup 3; }
menu_choose() {  # program, position of the item from 1 (of the tray menu's 3 items)
  # Chosen with the keyboard, not a click on the item: the open menu holds the keyboard grab from
  # before it maps (GTK takes it first), so keys sent once it shows reach it in order, whatever the
  # load. The pointer stays on the icon, beside the menu, so that no item is selected under it.
  menu_press "$1" || return 1
  local i closed=0
  for ((i = 0; i < $2; i++)); do xdotool key Down; done
  xdotool key Return
  wait_for 20 not menu_open "$1" || closed=1
  menu_release
  return "$closed"
}

# A tray host, a notification daemon watched with dbus-monitor (its calls land in $WORK/notify.log).
start_session_services() {
  trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
    >/dev/null 2>&1 &
  STARTED+=($!)
  dbus-monitor "interface='org.freedesktop.Notifications',member='Notify'" > "$WORK/notify.log" 2>&1 &
  STARTED+=($!)
  /usr/lib/notification-daemon/notification-daemon >/dev/null 2>&1 &
  STARTED+=($!)
  sleep 1
}

# The test's verdict: the number of failures, with the windows and the programs' logs when any.
finish() {
  if [ "$FAILURES" -ne 0 ]; then
    echo "# $FAILURES failure(s); windows:"
    xwininfo -root -tree | grep -v '(has no name)'
    echo "# logs:"
    for log in "$WORK"/run*.log; do echo "## $log"; tail -20 "$log"; done
    exit 1
  fi
  echo "# ${1:-desktop test}: all passed"
}

# --- the shipped program with the real page, for the checks of one screen ------------------------
# Starts the program $1 in a fresh profile named $2 (its searches.db seeded first by the caller, if
# at all), waits until its window is mapped, and sets PROG (the process) and W (the window).
start_program() {  # program profile [args...]
  local program="$1" profile="$2"
  shift 2
  use_home "$profile"
  "$program" "$@" > "$WORK/run-$profile.log" 2>&1 &
  PROG=$!
  STARTED+=($PROG)
  wait_for 120 window_found "$program" || return 1
  W=$(main_window "$program")
  wait_for 30 mapped "$W"
}
start_lumara() { start_program "$LUMARA" "$@"; }  # profile [args...]
# --- the screen's pixels, for checks that poll the window -----------------------------------------
# screen-grab (LUMARA_SCREEN_GRAB, set by the test run) reads them from the X server in milliseconds,
# where ImageMagick's import spends most of a second of processor on any crop: polled every tenth of
# a second that is a processor per test. Run by hand without it, import does the same.
grab_ppm() {  # file [x y w h] (on the screen): the rectangle, else the whole screen, as a binary PPM
  if [ -n "${LUMARA_SCREEN_GRAB:-}" ]; then
    "$LUMARA_SCREEN_GRAB" ppm "${@:2}" > "$1" 2>/dev/null
  elif [ "$#" -eq 5 ]; then
    import -window root -crop "$4x$5+$2+$3" +repage -depth 8 "ppm:$1" 2>/dev/null
  else
    import -window root -depth 8 "ppm:$1" 2>/dev/null
  fi
}
screen_pixels() {  # x y [x y ...] (on the screen): "R G B" (0-255) of each point, a line each
  if [ -n "${LUMARA_SCREEN_GRAB:-}" ]; then
    "$LUMARA_SCREEN_GRAB" pixels "$@" 2>/dev/null
    return
  fi
  while [ "$#" -ge 2 ]; do
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
      awk -F'[(),]' 'NR == 2 { print int($3), int($4), int($5) }'
    shift 2
  done
}

# The part x y w h of the window W as a bare image, the whole screen without one (PPM carries no
# time stamps: two alike drawings compare equal).
window_grab() {  # file [x y w h]
  if [ "$#" -eq 1 ]; then
    grab_ppm "$1"
    return
  fi
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  grab_ppm "$1" $((wx + $2)) $((wy + $3)) "$4" "$5"
}
# Waits up to SECONDS until the part (the whole screen without one) is drawn alike twice 0.7 s
# apart: whatever moved (a screen rising into place, a scroll, a list filling in) has come to rest.
settle() {  # seconds [x y w h]
  local end=$((SECONDS + $1))
  shift
  window_grab "$WORK/still-a.ppm" "$@"
  while ((SECONDS < end)); do
    nap 0.7
    window_grab "$WORK/still-b.ppm" "$@" || continue
    cmp -s "$WORK/still-a.ppm" "$WORK/still-b.ppm" && return 0
    mv "$WORK/still-b.ppm" "$WORK/still-a.ppm"
  done
  return 1
}

# The part x y w h of the window as it is now, and whether it has been drawn otherwise since.
mark_part() { window_grab "$WORK/part-before.ppm" "$@"; }  # x y w h
part_changed() { window_grab "$WORK/part-now.ppm" "$@" && ! cmp -s "$WORK/part-before.ppm" "$WORK/part-now.ppm"; }
# A click at (x, y) in the window, then a wait until the part x y w h has changed and come to rest
# (the click is handled and drawn late on a loaded machine; a screen shown rises into place).
click_and_rest() {  # x y  x y w h
  mark_part "${@:3}"
  window_click "$1" "$2"
  wait_for 30 part_changed "${@:3}"
  settle 30 "${@:3}"
}

# The page has drawn itself once the rail's dark fill shows where the blank window was light.
page_drawn() {
  local wx wy r g b
  read -r wx wy _ _ < <(geometry_of "$W")
  read -r r g b < <(screen_pixels $((wx + 60)) $((wy + 450)))
  [ -n "$b" ] && [ $((r + g + b)) -lt 200 ]
}
# A click at (x, y) inside the window W, as a user's mouse would.
window_click() {  # x y
  local wx wy ww wh
  read -r wx wy ww wh < <(geometry_of "$W")
  xdotool mousemove $((wx + $1)) $((wy + $2)) sleep 0.2 click 1
}
# A screenshot of the rectangle x y w h of the screen, else the whole screen, as a PNG file: by
# screen-grab where the test run has it (import spends most of a second of processor on each).
grab_png() {  # file [x y w h]
  if [ -n "${LUMARA_SCREEN_GRAB:-}" ]; then
    "$LUMARA_SCREEN_GRAB" png "$@"
  elif [ "$#" -eq 5 ]; then
    import -window root -crop "$4x$5+$2+$3" +repage "$1"
  else
    import -window root "$1"
  fi
}
# A screenshot of the whole screen, kept as an artifact.
screenshot() {  # name (without .png)
  grab_png "$ARTIFACTS/$1.png" && echo "# screenshot: $ARTIFACTS/$1.png"
}
# A screenshot of the program's window W, kept as an artifact.
window_shot() {  # name (without .png)
  local wx wy ww wh
  read -r wx wy ww wh < <(geometry_of "$W")
  grab_png "$ARTIFACTS/$1.png" "$wx" "$wy" "$ww" "$wh" && echo "# screenshot: $ARTIFACTS/$1.png"
}
# The web view's local storage: WebKit keeps the values as UTF-16 text in its own SQLite file.
STORE_IN_DATA=com.orvanta.lumara/webview/localstorage/lumara_app_0.localstorage
store_file() { echo "$XDG_DATA_HOME/$STORE_IN_DATA"; }
utf16_hex() { printf '%s' "$1" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F'; }
# utf16_hex of each value asked of local_storage_has, worked out once: it is polled for minutes, and
# the conversion is five processes. (Keyed "x" and the value: bash refuses an empty key.)
declare -A UTF16_HEX_OF=()
# Puts a location into the stopped program's page store. The restored setting lumara_bismillah is
# taken out, so that its coming back tells that the next start's page ran.
store_city() {  # city_json
  sqlite3 -cmd ".timeout 5000" "$(store_file)" \
    "DELETE FROM ItemTable WHERE key='lumara_bismillah';
     INSERT OR REPLACE INTO ItemTable(key, value) VALUES('lumara_city', X'$(utf16_hex "$1")')"
}
# The web view's copy of a local-storage key holds exactly VALUE.
local_storage_has() {  # key value
  local store="$XDG_DATA_HOME/$STORE_IN_DATA"
  [ -f "$store" ] || return 1
  [ -n "${UTF16_HEX_OF["x$2"]+set}" ] || UTF16_HEX_OF["x$2"]=$(utf16_hex "$2")
  [ "$(sqlite3 -cmd ".timeout 5000" "$store" "SELECT hex(value) FROM ItemTable WHERE key='$1'" 2>/dev/null)" == "${UTF16_HEX_OF["x$2"]}" ]
}
# Ends the program started as $PROG and waits until its web processes, which write the page's
# store, are gone too.
stop_program() {
  local helpers
  helpers=$(pgrep -P "$PROG")
  kill "$PROG" 2>/dev/null
  wait "$PROG" 2>/dev/null
  for pid in $helpers; do wait_for 30 gone "$pid"; done
}

# --- a stand-in StatusNotifierWatcher (and host) on the test session bus --------------------------
SNI_WATCHER="$(dirname "${BASH_SOURCE[0]}")/sni_watcher.py"
# Debian's python3-gi belongs to Debian's interpreter (another python3 may come first in PATH).
sni() { /usr/bin/python3 "$SNI_WATCHER" "$@"; }
watcher_on_bus() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true
}
# Starts the watcher; each item registered with it adds a line "SERVICE PATH" to LOG. Sets WATCHER.
start_watcher() {  # log
  : > "$1"
  /usr/bin/python3 "$SNI_WATCHER" watch "$1" > "$1.err" 2>&1 &
  WATCHER=$!
  STARTED+=($WATCHER)
  wait_for 20 watcher_on_bus
}
stop_watcher() {
  kill "$WATCHER" 2>/dev/null
  wait "$WATCHER" 2>/dev/null
  wait_for 20 not watcher_on_bus
}
registrations() { if [ -f "$1" ]; then wc -l < "$1"; else echo 0; fi; }
registered() { [ "$(registrations "$1")" -ge "$2" ]; }  # log count: at least that many, a condition to poll
# The item last registered in LOG: sets ITEM_SERVICE, ITEM_PATH and MENU_PATH.
read_item() {  # log
  read -r ITEM_SERVICE ITEM_PATH < <(tail -1 "$1")
  MENU_PATH=$(sni describe "$ITEM_SERVICE" "$ITEM_PATH" 2>/dev/null | sed -n 's/^Menu=//p')
  [ -n "$MENU_PATH" ]
}
item_property() {  # name
  sni describe "$ITEM_SERVICE" "$ITEM_PATH" 2>/dev/null | sed -n "s/^$1=//p"
}
item_menu_click() {  # label
  sni click "$ITEM_SERVICE" "$MENU_PATH" "$1"
}

# --- the probe build (lumara-probe): a script run inside the real page -----------------------------
# Runs SCRIPT (the body of an async function) in the page of the running probe build and prints
# what it returned, as JSON; fails with the page's error text, or when no answer comes in SECONDS.
probe_eval() {  # seconds script
  local id out end=$((SECONDS + $1)) q="'"
  # Unique also when called in a command substitution, whose subshell cannot count for its caller:
  # a reused id would read the answer to an earlier script.
  id="$BASHPID-$EPOCHREALTIME"
  sql "INSERT OR REPLACE INTO kv VALUES('probe_js', '$id' || char(10) || '${2//$q/$q$q}');
    SELECT count(*) FROM kv WHERE key='probe_js' AND substr(value, 1, length('$id') + 1) = '$id' || char(10)" &&
    [ "$SQL_ROWS" == 1 ] || return 1
  while ((SECONDS < end)); do
    kv_read probe_out
    out=$KV_VALUE
    if [ "${out%%$'\n'*}" == "$id" ]; then
      # Answered: taken away, so that a page started again later does not run it a second time.
      sql "DELETE FROM kv WHERE key='probe_js' AND value LIKE '$id' || char(10) || '%'"
      out=${out#*$'\n'}
      if [[ $out == ok:* ]]; then echo "${out#ok:}"; return 0; fi
      echo "# page error: ${out#err:}" >&2
      return 1
    fi
    nap 0.02
  done
  echo "# the page did not answer the probe" >&2
  return 1
}
# The start of a probe script that sets `coming` (a Date) and `comingHm` ("HH:MM") to the first whole
# minute at least 20 s ahead by the page's own clock: a time to type for something that must come once
# the program is up, however long its start took on a loaded machine.
COMING_MINUTE_JS='const coming = new Date(Math.ceil((Date.now() + 20000) / 60000) * 60000);
  const comingHm = pad2(coming.getHours()) + ":" + pad2(coming.getMinutes());'
# Waits until the page of the running probe build answers: it has started and runs the probe's loop.
probe_ready() {  # seconds
  local end=$((SECONDS + $1))
  while ((SECONDS < end)); do
    probe_eval 2 'return true' >/dev/null 2>&1 && return 0
    nap 0.2
  done
  return 1
}
# Whether the page's online services answer from here (a test machine reaches none of them).
page_services_reachable() { curl -s -m 5 -o /dev/null https://cdn.jsdelivr.net/ 2>/dev/null; }
# The window sizes the program allows, as the layout checks take them: the default 1360 x 900, what a
# window manager gives the window on 1280 x 800 and 1366 x 768 laptops, a 1024-wide screen, half of a
# 1920 x 1080 screen and the program's minimum, 900 x 640.
WINDOW_SIZES=(1360x900 1278x773 1360x741 1024x700 960x1040 900x640)
# Starts the probe build $LUMARA in a fresh profile named $1, its window at the screen's corner and
# the pointer off it (nothing under it shows its hover), and sends the page the probe files named
# after it (probe/NAME.js, in that order).
start_with_probes() {  # profile probe...
  local profile="$1" probe
  shift
  use_home "$profile"
  seed_kv
  start_lumara "$profile" || fail "the window maps"
  expect "the page answers the probe" probe_ready 120
  xdotool windowmove "$W" 0 0
  xdotool mousemove 5 5
  for probe in "$@"; do
    probe_eval 20 "$(cat "$(dirname "${BASH_SOURCE[0]}")/probe/$probe.js")
return true" >/dev/null || fail "the probe takes the page's measure ($probe.js)"
  done
}
# Sets the program's window W to WIDTH x HEIGHT and waits until the probe build's page has taken
# that size. On a display without a window manager the window takes the size as given.
page_size_is() { [ "$(probe_eval 5 'return innerWidth + "x" + innerHeight' 2>/dev/null)" == "\"$1x$2\"" ]; }
resize_window() {  # width height
  xdotool windowsize "$W" "$1" "$2" && wait_for 20 page_size_is "$1" "$2"
}

# --- the page's alert, confirm and prompt, shown by the program -----------------------------------
PAGE_DIALOG="$(dirname "${BASH_SOURCE[0]}")/page_dialog.py"
# The dialog window that the program $1 shows over its window W, if any.
page_dialog() {  # program
  local w
  for w in $(xsearch --onlyvisible --classname "^$(basename "$1")\$"); do
    [ "$w" != "$W" ] && xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG && echo "$w" && return 0
  done
  return 1
}
dialog_open() { page_dialog "$1" >/dev/null; }
# The dialog reader (page_dialog.py), one for the whole test; started in the test's own shell, so
# that the command substitutions reading through it share it.
start_dialog_reader() {
  [ -n "${DIALOG_READER_PID:-}" ] && return 0
  coproc DIALOG_READER { /usr/bin/python3 "$PAGE_DIALOG" 2>>"$WORK/dialog-reader.log"; }
  STARTED+=("$DIALOG_READER_PID")
}
# Asks the reader; an answer that came too late for an earlier question is passed over.
read_dialog() {  # pid what [label]: the reader's answer, its lines
  local id line lines=()
  id=$(date +%s%N)
  echo "$id $*" >&"${DIALOG_READER[1]}" || return 1
  while read -r -t 60 line <&"${DIALOG_READER[0]}"; do
    if [ "$line" == ". $id" ]; then
      printf '%s\n' "${lines[@]}"
      return 0
    fi
    if [[ $line == ". "* ]]; then lines=(); else lines+=("$line"); fi
  done
  return 1
}
# What the open dialog of the process PID shows, read through the accessibility bus.
dialog_texts() { read_dialog "$1" text; }  # pid
dialog_shows() { [ "$(dialog_texts "$1")" == "$2" ]; }  # pid texts
# The page's dialog now open: the program's own, not the engine's (whose title is "JavaScript - "
# and the page's address), titled with the program's name, transient for and modal to the window
# W, and showing exactly TEXTS (a line each: the page's text, then "entry: " and a prompt's text).
# Sets D to the dialog's window.
check_page_dialog() {  # what program pid texts
  D=""
  start_dialog_reader
  if ! wait_for 30 dialog_open "$2"; then
    fail "a dialog opens ($1)"
    return 1
  fi
  D=$(page_dialog "$2")
  pass "a dialog opens ($1)"
  expect_eq "the dialog's title is the program's name ($1)" "$(xdotool getwindowname "$D" 2>/dev/null)" "Lumara"
  expect_eq "the dialog belongs to the window ($1)" \
    "$(xprop -id "$D" WM_TRANSIENT_FOR 2>/dev/null | awk '{print $NF}')" "$(printf '0x%x' "$W")"
  expect "the dialog is modal ($1)" grep -q '_NET_WM_STATE_MODAL' <(xprop -id "$D" _NET_WM_STATE 2>/dev/null)
  expect "no window is titled with the page's address ($1)" test -z "$(xsearch --name '^JavaScript')"
  if wait_for 30 dialog_shows "$3" "$4"; then
    pass "the dialog shows the page's text as it is ($1)"
  else
    fail "the dialog shows the page's text as it is ($1): got [$(dialog_texts "$3")], expected [$4]"
  fi
}
dialog_has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" == "$D" ]; }
# Answers the open dialog D with KEYS once it has the keyboard: a window manager gives it the
# keyboard; without one, it is given here as one would. True once the dialog is gone. With no
# dialog of the program's own, the keys go to the window, where the engine's own dialog takes them
# and lets the page go on.
answer_dialog() {  # keys...
  if [ -z "$D" ]; then
    xdotool key --delay 100 "$@"
    return 1
  fi
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wait_for 10 dialog_has_keyboard || return 1
  else
    xdotool windowfocus --sync "$D" || return 1
  fi
  xdotool key --delay 100 "$@"
  wait_for 20 not mapped "$D"
}
# Answers it with a click on its button LABEL; true once it is gone.
click_dialog_button() {  # pid label
  local x y
  read -r x y < <(read_dialog "$1" button "$2")
  [ -n "$y" ] || return 1
  xdotool mousemove "$x" "$y" sleep 0.2 click 1
  wait_for 20 not mapped "$D"
}
