#!/usr/bin/env bash
# display: x11 wayland
# The skew between the teacher's video and screen as the student sees them. The test camera shows
# its own time (frame N at N × 40 ms of the cast) and a new numbered slide goes up twice a second; the
# HTTP channel's files say when each went up. lecture watch, served by lecture serve, is screenshot
# many times a second, and each screenshot is read back: at every change of slide the video's time
# less the slide's is the skew (negative: the screen turned before the video got there). The figures
# are printed; the test fails only far beyond the goal of 100 ms (a skew of seconds is a fault).
set -euo pipefail
lecture=$1 src=$2 work=$3/cast_skew
kit=$3/lecture_testkit
rm -rf "$work" && mkdir -p "$work/slides" "$work/site" "$work/shots"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# shellcheck source=support/timecode.sh
. "$src/tests/apps/support/timecode.sh"
# shellcheck source=support/site.sh
. "$src/tests/apps/support/site.sh"

"$kit" numbers "$work/slides" 240
timecode_camera "$kit" 100 "$work/camera.mkv"
site_start "$lecture" "$work/site"
"$lecture" cast --http "$work/site" --base-url "$site_url" --pictures "$work/slides" --fps 2 --keep 400 \
  --video-source "$(timecode_source "$work/camera.mkv")" --video-size 320x240 --seconds 100 \
  2>"$work/cast.err" &
caster=$!
trap 'kill $caster $site_pid 2>/dev/null || true' EXIT
for _ in $(seq 600); do grep -q live00002.ts "$work/site/live.m3u8" 2>/dev/null && break; sleep 0.1; done

# Once the video plays (the camera's cyan band is in the video), 300 screenshots, about 25
# a second as fast as the machine saves them.
{
  echo "ui wait Video colour 0 255 255 0.1"
  for i in $(seq -w 1 300); do
    echo "screenshot $work/shots/$i.png"
    echo "wait 15"
  done
} >"$work/shots.txt"
"$lecture" watch --config "${site_url}LivingBr.xml" --mode 2 --script "$work/shots.txt" >"$work/watch.out" 2>&1 ||
  { cat "$work/watch.out"; exit 1; }
kill -INT $caster
wait $caster || { cat "$work/cast.err"; exit 1; }

timecode_stamps "$kit" "$work/site" >"$work/stamps.txt"
timecode_read "$kit" "$work"/shots/*.png >"$work/readings.txt"
python3 "$src/tests/apps/support/skew.py" "$work/stamps.txt" "$work/readings.txt" 300 1500 | tee "$work/skew.txt"
echo "cast_skew: screenshots in $work/shots"
