#!/usr/bin/env bash
# Runs a command on a virtual display of its own (1280 x 1024, 24 bits), which
# ends with it. Many of these can start side by side: the X server picks a free
# display number itself and tells it back, so two never race for one number.
# The command's exit status is this script's.
#
#   with_display.sh <command> [arguments...]
set -u
work="$(mktemp -d)"
server=""
command=""
finish() {
  [ -n "$command" ] && kill "$command" 2> /dev/null
  if [ -n "$server" ]; then
    kill "$server" 2> /dev/null
    wait "$server" 2> /dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT

exec {number}> "$work/display"
Xvfb -displayfd "$number" -screen 0 1280x1024x24 -nolisten tcp -noreset > "$work/server.log" 2>&1 &
server=$!
exec {number}>&-
# The server writes the number and a line end once it takes connections.
for _ in $(seq 1 300); do
  if [ -s "$work/display" ] && [ -z "$(tail -c 1 "$work/display")" ]; then
    break
  fi
  if ! kill -0 "$server" 2> /dev/null; then
    break
  fi
  sleep 0.05
done
if ! [ -s "$work/display" ] || [ -n "$(tail -c 1 "$work/display")" ]; then
  echo "with_display.sh: the virtual display did not start; its log:" >&2
  cat "$work/server.log" >&2
  exit 2
fi
export DISPLAY=":$(cat "$work/display")"
# In the background so that a stop (a test's time-out) ends the server too.
"$@" < /dev/null &
command=$!
wait "$command"
status=$?
command=""
exit $status
