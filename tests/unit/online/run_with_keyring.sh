#!/usr/bin/env bash
# Runs a command against a real Secret Service: a private D-Bus session with gnome-keyring's
# secrets component, its login keyring created and unlocked, in a throw-away HOME.
#   run_with_keyring.sh [--display] COMMAND [ARGS...]
# --display also gives the session an Xvfb display, so that the keyring's unlock prompt can
# really appear (and wait) when a test locks the keyring.
set -euo pipefail

with_display=0
if [ "${1:-}" = "--display" ]; then
  with_display=1
  shift
fi

# Listing the tests needs no keyring.
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then exec "$@"; fi
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
if [ "$with_display" = 0 ]; then unset DISPLAY WAYLAND_DISPLAY; fi

# The login keyring is created with this password and unlocked (an empty password does not
# work); tests that lock the keyring type it into the unlock prompt.
export LUMARA_TEST_KEYRING_PASSWORD="lumara-test-keyring"
# The daemon runs in the foreground of the session so that it ends with it; the command starts
# once the daemon owns the Secret Service name (else D-Bus would start a second, locked one).
# shellcheck disable=SC2016
inner='
  printf %s "$LUMARA_TEST_KEYRING_PASSWORD" |
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
  keyring=$!
  for _ in $(seq 200); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q "boolean true"; then
      break
    fi
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$keyring" 2>/dev/null || true
  wait "$keyring" 2>/dev/null || true
  exit "$status"
'
# dbus-daemon complains that it may not raise its file limit; that is harmless.
quiet_bus() { grep -v "Failed to set fd limit" >&2 || true; }

status=0
if [ "$with_display" = 1 ]; then
  bash "$(dirname "$0")/../../desktop/own_display.sh" "-screen 0 640x480x24" dbus-run-session -- bash -c "$inner" bash "$@" \
    2> >(quiet_bus) || status=$?
else
  dbus-run-session -- bash -c "$inner" bash "$@" 2> >(quiet_bus) || status=$?
fi
exit "$status"
