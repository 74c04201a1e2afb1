#!/usr/bin/env bash
# lecture demo live: the teacher's screen is written as the HTTP channel while the viewer watches it
# beside the video, everything on 127.0.0.1. The screen moves on from the title slide to the second
# slide of the lesson (at 6 s of the video), with its live badge, beside the teacher in the video.
# Ctrl+C ends a run without --seconds cleanly.
# display: x11 wayland
set -euo pipefail
src=$2
. "$src/tests/apps/support/demo.sh"
demo_setup "$1" "$3" demo_live

# Once the screen shows a slide of the lesson: the second slide's blue header.
cat >"$work/live.txt" <<SCRIPT
ui wait PanelScreenCenter colour 58 110 165 0.05
screenshot $work/live.png
SCRIPT
demo_run live live --script "$work/live.txt"
grep -q "^lecture demo: showing a live broadcast .*configuration http://127.0.0.1:[0-9]*/LivingBr.xml" "$work/live.err" ||
  { cat "$work/live.err"; exit 1; }

expect live "a lesson slide's header" 3A6EA5+D9822B above 0.03
expect live "the live badge" D62828 above 0.002
expect live "the title slide (the screen did not move on)" 0E5E6F below 0.005
expect live "the test camera's moving bars in the video" FFFF00+00FFFF+FF00FF above 0.005
# The channel belonged to the run: nothing of it is left.
[ -z "$(ls -A "$work/tmp")" ] || { echo "left behind: $(ls "$work/tmp")"; exit 1; }

# Without --seconds the run lasts until the window is closed or Ctrl+C, which ends it cleanly too.
"$lecture" demo live 2>"$work/interrupted.err" &
demo=$!
for _ in $(seq 2400); do grep -q "^lecture demo: showing" "$work/interrupted.err" && break; sleep 0.05; done
grep -q "^lecture demo: showing" "$work/interrupted.err" || { kill "$demo"; cat "$work/interrupted.err"; exit 1; }
for _ in $(seq 2400); do [ -n "$(ls "$work"/tmp/lecture-demo-live-*/resource/screen/1.jpg 2>/dev/null)" ] && break; sleep 0.05; done
kill -INT "$demo"
status=0
wait "$demo" || status=$?
[ "$status" = 0 ] || { echo "after Ctrl+C: exit $status"; cat "$work/interrupted.err"; exit 1; }
[ -z "$(ls -A "$work/tmp")" ] || { echo "left behind after Ctrl+C: $(ls "$work/tmp")"; exit 1; }
echo "demo_live: ok, screenshot $work/live.png"
