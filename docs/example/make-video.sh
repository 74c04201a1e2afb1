#!/usr/bin/env bash
# Makes the example's video, lesson.mp4, into the folder given (this one by default): 30 s of
# 640 x 360 (16:9) H.264 with sound, its clock counting on a dark red picture. A real lecture puts
# its own recording here under the same name.
set -euo pipefail
out=${1:-$(dirname "$0")}
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "color=c=0x8C1E1E:size=640x360:rate=25:duration=30" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=30" \
  -vf "drawtext=text='%{pts\:hms}':fontsize=40:fontcolor=white:x=(w-tw)/2:y=h-th-20" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac -b:a 64k -movflags +faststart \
  "$out/lesson.mp4"
