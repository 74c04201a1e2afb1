#!/usr/bin/env bash
# display: x11 wayland
# A recorded session of two minutes played back on demand. lecture cast --record keeps a session of
# a test camera that shows its own time (frame N at N × 40 ms) and sound, with a numbered slide going
# up every 8 seconds; the index must list every slide sent, under its file's name, at its time. Then
# lecture watch plays the recording and a click in the middle of the position track seeks to 1:00:
# the video shows 1:00 and the screen the slide that was on the teacher's screen when the camera
# took that frame. The recording takes two minutes, so it is kept for the next display's run (made
# again when the program or this script is newer).
set -euo pipefail
lecture=$1 src=$2 work=$3/cast_ondemand
kit=$3/lecture_testkit
mkdir -p "$work"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR=$work/runtime
rm -rf "$XDG_RUNTIME_DIR" "$work/shots" && mkdir -m 700 "$XDG_RUNTIME_DIR" && mkdir "$work/shots"
# shellcheck source=support/timecode.sh
. "$src/tests/apps/support/timecode.sh"
rec=$work/rec

if [ ! -f "$work/recorded" ] || [ "$lecture" -nt "$work/recorded" ] || [ "$0" -nt "$work/recorded" ] ||
  [ "$src/tests/apps/support/timecode.sh" -nt "$work/recorded" ]; then
  rm -rf "$work/slides" "$work/live" "$rec" "$work/recorded" && mkdir -p "$work/slides"
  "$kit" numbers "$work/slides" 16
  timecode_camera "$kit" 130 "$work/camera.mkv"
  "$lecture" cast --http "$work/live" --pictures "$work/slides" --fps 0.125 \
    --video-source "$(timecode_source "$work/camera.mkv")" --video-size 320x240 \
    --audio-source "audiotestsrc is-live=true wave=sine freq=440" --record "$rec" --seconds 120 \
    2>"$work/cast.err" || { cat "$work/cast.err"; exit 1; }
  touch "$work/recorded"
fi

# Every slide sent is listed, in order, under its file's name, about 8 s after the one before.
sent=$(sed -n 's/^lecture cast: \([0-9]*\) frames, .* sent$/\1/p' "$work/cast.err" | tail -1)
[ "$sent" -ge 15 ] || { cat "$work/cast.err"; exit 1; }
python3 - "$rec/index.xml" "$sent" <<'PY'
import sys
import xml.etree.ElementTree as ET
entries = [e.attrib for e in ET.parse(sys.argv[1]).getroot()]
sent = int(sys.argv[2])
captions = [e["caption"] for e in entries]
if captions != [f"{n:05d}" for n in range(sent)]:
    sys.exit(f"the index lists {captions}, not the {sent} slides sent")
times = [int(e["time"]) for e in entries]
for n, t in enumerate(times[1:], 1):
    if abs(t - n * 8000) > 1000:
        sys.exit(f"slide {n} is at {t} ms in the index, not about {n * 8000}")
PY

# Seek to the middle of the two minutes once the recording plays and its length is known (a click
# before that goes nowhere), then screenshots while it goes on.
{
  echo "ui wait Video colour 0 255 255 0.1"
  echo "ui wait LabelProgress \"/ 00:02:\""
  echo "ui click Img_Posi_Fit"
  for i in 1 2 3 4 5 6 7 8; do
    echo "wait 500"
    echo "screenshot $work/shots/$i.png"
  done
} >"$work/seek.txt"
"$lecture" watch --media "$rec/video.ts" --index "$rec/index.xml" --script "$work/seek.txt" \
  >"$work/watch.out" 2>&1 || { cat "$work/watch.out"; exit 1; }
timecode_read "$kit" "$work"/shots/*.png | tee "$work/readings.txt"

# The index's times are on the recording's time line, which starts with the video's first frame.
# Screenshots taken before the seek was done (the video still near its start) are left out.
python3 - "$rec/index.xml" "$work/readings.txt" <<'PY'
import sys
import xml.etree.ElementTree as ET
times = [int(e.attrib["time"]) for e in ET.parse(sys.argv[1]).getroot()]
first = None
for line in open(sys.argv[2]):
    shot, slide, frame = line.split()
    if "none" in (slide, frame) or int(frame) * 40 < 50000:
        continue
    video = int(frame) * 40
    if first is None:
        first = video
        if video > 64000:
            sys.exit(f"{shot}: after the seek the video shows {video} ms, not about 1:00")
    due = sum(1 for t in times if t <= video) - 1
    near = min(abs(video - t) for t in times)
    # Within half a second of a change the screen may show either slide.
    if int(slide) != due and near > 500:
        sys.exit(f"{shot}: the video shows {video} ms and the screen slide {slide}, not slide {due}")
    print(f"{shot}: video at {video} ms, slide {slide} (due from {times[due]} ms)")
if first is None or first < 56000:
    sys.exit(f"the seek did not come to about 1:00 (the video first showed {first} ms after it)")
PY
echo "cast_ondemand: screenshots in $work/shots"
