#!/usr/bin/env bash
# lecture demo ondemand: the recorded broadcast lesson, its video and the index of its slides served
# on 127.0.0.1. The video passes the second entry's time (6 s), so the screen shows the second slide
# (and no longer the title slide) beside the teacher in the video.
# display: x11 wayland
set -euo pipefail
src=$2
. "$src/tests/apps/support/demo.sh"
demo_setup "$1" "$3" demo_ondemand

# Once the screen shows the second slide (its entry is at 6 s): its blue header.
cat >"$work/ondemand.txt" <<SCRIPT
ui wait PanelScreenCenter colour 58 110 165 0.05
screenshot $work/ondemand.png
SCRIPT
demo_run ondemand ondemand --script "$work/ondemand.txt"
grep -q "^lecture demo: showing the lesson \"Lenses\" on demand .*index http://127.0.0.1:[0-9]*/ondemand.xml" \
  "$work/ondemand.err" || { cat "$work/ondemand.err"; exit 1; }

expect ondemand "the second slide's header" 3A6EA5 above 0.03
expect ondemand "the title slide" 0E5E6F below 0.005
expect ondemand "the teacher's board in the video" 2F4F3E above 0.002
echo "demo_ondemand: ok, screenshot $work/ondemand.png"
