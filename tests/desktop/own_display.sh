#!/usr/bin/env bash
# Runs a command on an X server of its own, as "xvfb-run -a" does, for desktop tests that run side by
# side: the server takes a free display number itself (-displayfd), where xvfb-run's search of the
# lock files races with the other servers starting at the same moment.
#   bash own_display.sh "XVFB ARGS" COMMAND...
set -uo pipefail
server_args="$1"
shift
dir=$(mktemp -d -t lumara-x.XXXXXX)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

cookie=$(mcookie)
# The server takes every cookie of its file, whatever display an entry names; the clients' file
# names the display once it is known.
touch "$dir/server-auth" "$dir/auth"
xauth -q -f "$dir/server-auth" add :0 . "$cookie"
mkfifo "$dir/ready"
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 $server_args -nolisten tcp -auth "$dir/server-auth" 3>"$dir/ready" 2>"$dir/xvfb.log" &
xvfb=$!
if ! read -r number <"$dir/ready" || [ -z "$number" ]; then
  echo "own_display: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number" XAUTHORITY="$dir/auth"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
# A runtime folder of its own too, for the session's services (see own_runtime_dir.sh).
bash "$(dirname "$0")/own_runtime_dir.sh" "$@"
