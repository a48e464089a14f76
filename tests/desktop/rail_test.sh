#!/usr/bin/env bash
# The rail on a laptop's screen, in the real window: with the window only as tall as a window
# manager lets it be there, the rail scrolls inside itself yet keeps the widths it has in the
# default 1360 x 900 window: every label whole, each entry's with room to its highlight's edge, the
# brand's subtitle uncut, the reciter picker as wide; scrolled to its end it shows its last part
# whole. Measured from inside the page of the probe build; a screenshot of the rail at each size.
#   bash rail_test.sh LUMARA_PROBE ARTIFACT_DIR
set -uo pipefail
LUMARA="$1"
ARTIFACTS="$2/rail"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_session_services

# The default size, then the size openbox gives the window on a 1280 x 800, a 1366 x 768 and a
# 1536 x 864 screen (1920 x 1080 at 125 %): the screen less the title bar and frame (xwininfo of
# the window). Set with xdotool on a screen without a window manager, where the window takes the
# size as given: one start of the program serves every size, and the page lays out by its
# viewport alone.
SIZES=(1360x900 1278x773 1360x741 1360x837)

use_home rail
mkdir -p "$(dirname "$DB")"
sqlite3 "$DB" "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)"
start_lumara rail || fail "the window maps"
expect "the page answers the probe" probe_ready 120

# The rail as laid out now, once the fonts and the reciters are in: the widths of its parts
# ("widths"), the labels drawn less than whole ("cut": text past its box's content edge, which for
# an entry is the room inside its highlight, or clipped by its box), whether it scrolls, and where
# it stands in the window. With {end: true} it is first scrolled to its end, and "lastWhole" tells
# whether its last part (the tray note) then shows whole.
probe_eval 20 '
window.railState = async function (opts) {
  var rail = document.querySelector(".rail");
  await document.fonts.ready;
  var until = Date.now() + 20000;
  while (!document.getElementById("reciterSel").options.length && Date.now() < until) {
    await new Promise(function (r) { setTimeout(r, 100); });
  }
  rail.scrollTop = opts && opts.end ? rail.scrollHeight : 0;
  await new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); });
  function px(s, name) { return parseFloat(s[name]) || 0; }
  function width(sel) { return Math.round(rail.querySelector(sel).getBoundingClientRect().width * 10) / 10; }
  var cut = [];
  rail.querySelectorAll(".brand-name, .brand-sub, .nav-group, .nav-item, .rail-label, .tray-head").forEach(function (el) {
    var s = getComputedStyle(el), box = el.getBoundingClientRect(), range = document.createRange();
    range.selectNodeContents(el);
    var text = range.getBoundingClientRect();
    var left = box.left + px(s, "borderLeftWidth") + px(s, "paddingLeft");
    var right = box.right - px(s, "borderRightWidth") - px(s, "paddingRight");
    if (el.scrollWidth > el.clientWidth || text.left < left - 0.5 || text.right > right + 0.5) {
      cut.push(el.textContent.trim() + " (text " + Math.round(text.left) + "-" + Math.round(text.right) +
        ", room " + Math.round(left) + "-" + Math.round(right) + ")");
    }
  });
  var entries = {};
  rail.querySelectorAll(".nav-item").forEach(function (el) { entries[Math.round(el.getBoundingClientRect().width * 10) / 10] = 1; });
  var r = rail.getBoundingClientRect(), rs = getComputedStyle(rail);
  var note = rail.querySelector(".tray-note").getBoundingClientRect();
  var inner = { top: r.top + px(rs, "borderTopWidth"), bottom: r.bottom - px(rs, "borderBottomWidth") };
  return {
    widths: "content " + width(".nav") + ", entries " + Object.keys(entries).join("/") + ", brand " + width(".brand-text") +
      ", picker " + width("#reciterSel") + ", note " + width(".tray-note"),
    cut: cut,
    scrolls: rail.scrollHeight > rail.clientHeight,
    lastWhole: note.top >= inner.top - 0.5 && note.bottom <= inner.bottom + 0.5,
    box: [Math.floor(r.left), Math.floor(r.top), Math.ceil(r.width), Math.ceil(r.height)].join(" ")
  };
};
return true' >/dev/null || fail "the probe takes the rail's measure"

# The rail's pixels, once drawn alike twice in a row, kept as NAME.png.
rail_shot() {  # name x y w h (in the window)
  local wx wy
  read -r wx wy _ _ < <(geometry_of "$W")
  local area=($((wx + $2 - 6)) $((wy + $3 - 6)) $(($4 + 12)) $(($5 + 12)))
  grab_ppm "$WORK/a.ppm" "${area[@]}"
  for _ in $(seq 30); do
    sleep 0.2
    grab_ppm "$WORK/b.ppm" "${area[@]}"
    cmp -s "$WORK/a.ppm" "$WORK/b.ppm" && break
    mv "$WORK/b.ppm" "$WORK/a.ppm"
  done
  convert "$WORK/b.ppm" "$ARTIFACTS/$1.png" && echo "# screenshot: $ARTIFACTS/$1.png"
}

# The Acknowledgements screen shown: its entry, the longest label, wears the highlight.
probe_eval 20 'showView("about"); return true' >/dev/null || fail "the Acknowledgements screen shows"
REFERENCE=""
for size in "${SIZES[@]}"; do
  echo "# window $size"
  resize_window "${size%x*}" "${size#*x}" || { fail "the window takes the size $size"; continue; }
  state=$(probe_eval 40 'return railState()') || { fail "the rail measured at $size"; continue; }
  echo "# $(jq -c . <<<"$state")"
  widths=$(jq -r .widths <<<"$state")
  expect_eq "$size: every label of the rail whole" "$(jq -r '.cut | join("; ")' <<<"$state")" ""
  read -ra box < <(jq -r .box <<<"$state")
  rail_shot "rail-$size" "${box[@]}"
  if [ -z "$REFERENCE" ]; then
    REFERENCE=$widths
    expect_eq "$size: the rail holds all without scrolling" "$(jq -r .scrolls <<<"$state")" false
    continue
  fi
  expect_eq "$size: the rail's widths as at ${SIZES[0]}" "$widths" "$REFERENCE"
  # Otherwise the size does not show what it is here for.
  expect_eq "$size: the rail scrolls inside itself" "$(jq -r .scrolls <<<"$state")" true
  state=$(probe_eval 40 'return railState({end: true})') || { fail "the rail measured at its end at $size"; continue; }
  expect_eq "$size: scrolled to its end, the rail shows its last part whole" "$(jq -r .lastWhole <<<"$state")" true
  read -ra box < <(jq -r .box <<<"$state")
  rail_shot "rail-$size-end" "${box[@]}"
done

stop_program
finish "the rail on a laptop's screen"
