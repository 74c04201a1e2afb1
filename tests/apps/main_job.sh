#!/usr/bin/env bash
# display: x11 wayland
# The main job on a desktop: scripts/run (with the build folder of this test run, which is up to
# date) opens the demonstration's window on the display and plays the recorded lesson: after 12 s
# the screenshot shows the teacher's video moving and the slide beside it.
set -euo pipefail
lecture=$1 src=$2 work=$3/main_job
looks="python3 $src/tests/apps/pnglooks.py"
rm -rf "$work" && mkdir -p "$work"
build=$(realpath "$(dirname "$lecture")/../..")
export XDG_CACHE_HOME=$work/cache
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || { echo "main_job: needs a display"; exit 1; }
LECTURE_BUILD_DIR=$build "$src/scripts/run" --seconds 12 --screenshot "$work/demo.png" >"$work/out.txt" 2>&1 ||
  { tail -20 "$work/out.txt"; exit 1; }
$looks "$work/demo.png" <<'LOOKS'
20 60 250 180 varied the teacher's video
320 60 600 500 varied the slide
LOOKS
echo "main_job: $work/demo.png"
