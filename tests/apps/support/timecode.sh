# Sourced by the tests that read a cast's clock back from screenshots. The test camera is a video
# whose frame N shows the number N (lecture_testkit's numbered picture under a cyan band), 25 frames
# a second, played at its own pace from the cast's start: each frame shows its own time, N × 40 ms.
# The slides carry their numbers under the magenta band, so one screenshot tells both.
camera_band=00FFFF
slide_band=FF00FF

# timecode_camera KIT SECONDS OUT.mkv: the camera's video, 320x240.
timecode_camera() {
  local kit=$1 seconds=$2 out=$3 frames
  frames=$(mktemp -d)
  "$kit" numbers "$frames" $((seconds * 25)) $camera_band 320 240
  ffmpeg -hide_banner -loglevel error -nostdin -y -framerate 25 -i "$frames/%05d.jpg" -c:v libx264 \
    -preset ultrafast -g 25 -pix_fmt yuv420p "$out"
  rm -rf "$frames"
}

# timecode_source CAMERA.mkv: the camera as lecture cast's --video-source.
timecode_source() {
  echo "filesrc location=$1 ! decodebin ! identity sync=true"
}

# timecode_read KIT SHOT...: a line "SHOT SLIDE FRAME" for each screenshot ("none" where not read).
timecode_read() {
  local kit=$1
  shift
  "$kit" numbers-of "$slide_band,$camera_band" "$@"
}

# timecode_stamps KIT CHANNEL_DIR: a line "SLIDE STAMP_MS" for each picture the HTTP screen channel
# in CHANNEL_DIR announced: the number its picture shows and the time it was stamped with.
timecode_stamps() {
  local kit=$1 dir=$2 inc time url
  for inc in "$dir"/resource/screen/inc*.dat; do
    time=$(sed -n 's/.*time=\([0-9]*\)#.*/\1/p' "$inc")
    url=$(sed -n 's/.*url=\([^#]*\)#.*/\1/p' "$inc")
    echo "$time $("$kit" numbers-of $slide_band "$dir/$url" | awk '{print $2}')"
  done | awk '{print $2, $1}' | sort -n
}
