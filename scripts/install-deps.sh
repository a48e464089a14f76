#!/usr/bin/env bash
# Installs every system and npm package that building, running and testing Lumara needs.
# Safe to run again: apt-get and npm skip what is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

APT_PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format git ca-certificates xz-utils
  # host libraries
  libsqlite3-dev sqlite3 nlohmann-json3-dev libbrotli-dev brotli libicu-dev
  libcurl4-openssl-dev libsodium-dev libsecret-1-dev libnotify-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev
  # run: the fonts the page names, present offline (Amiri and Amiri Quran, Scheherazade, Lateef,
  # Noto Naskh Arabic and Noto Nastaliq Urdu, colour emoji), and the web view's media elements
  fonts-hosny-amiri fonts-sil-scheherazade fonts-sil-lateef fonts-noto-core fonts-noto-color-emoji
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-pulseaudio
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev libpng-dev
  # the zone rules the prayer tests set with TZ (summer-time changes of both hemispheres)
  tzdata
  # the locale sources a desktop test makes an Arabic (Saudi Arabia) desktop's locale from
  locales
  xvfb xauth dbus dbus-x11 gnome-keyring gcr libsecret-tools notification-daemon trayer
  x11-utils xdotool imagemagick minisign libx11-dev openbox weston
  pulseaudio pulseaudio-utils python3-gi gir1.2-atspi-2.0 at-spi2-core python3-numpy
  # the adhan test's stand-in for the recordings host (a CA and an HTTPS server of its own)
  openssl curl python3
  # media generation and page tests
  sox libsox-fmt-mp3 lame chromium
  # hadith data source
  monajat-data
)

# The machine image ships Node.js with npm; take Debian's only where none is present.
command -v npm >/dev/null 2>&1 || APT_PACKAGES+=(nodejs npm)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Node packages (page tests, data sources of the resource databases), pinned by package-lock.json.
if [ -f package.json ]; then
  npm ci --no-audit --no-fund
fi

# The English translation "Dovrel" comes from a Debian TeX package that is unpacked, not installed.
scripts/fetch-texlive-quran.sh
