#!/usr/bin/env bash
# display: x11 wayland
# lecture cast with the teacher's video and sound beside the screen. The test camera shows one
# colour after another, 4 seconds each, and the slides are the same colours, one every 4 seconds:
# a viewer in step shows the slide of the video's colour, however far its video lags. Seen over
# multicast (the screen and the MPEG-TS video on groups of their own, in a private network
# namespace) and over HTTP through lecture serve and nginx (live HLS, seconds behind the teacher). The
# recording then plays on demand with the slide of its moment, and a recording whose disk fills
# says so once while the live channel goes on, and what it wrote plays.
set -euo pipefail
lecture=$1 src=$2 work=$3/cast_media
looks="python3 $src/tests/apps/pnglooks.py"
rm -rf "$work" && mkdir -p "$work/slides"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
ff=(ffmpeg -hide_banner -loglevel error -nostdin -y)

colours=(0xFF0000 0x00FF00 0x0000FF 0xFFFF00)
rgb=(255,0,0 0,255,0 0,0,255 255,255,0)
inputs=() chain=""
for i in 0 1 2 3; do
  "${ff[@]}" -f lavfi -i "color=c=${colours[$i]}:size=320x240" -frames:v 1 "$work/slides/$i.jpg"
done
# The camera: the four colours in turn, twice (32 seconds), played at its own pace.
for i in 0 1 2 3 4 5 6 7; do
  inputs+=(-f lavfi -i "color=c=${colours[$((i % 4))]}:size=320x240:rate=25:duration=4")
  chain+="[$i:v]"
done
"${ff[@]}" "${inputs[@]}" -filter_complex "${chain}concat=n=8:v=1:a=0" -c:v libx264 -preset ultrafast -g 25 \
  -pix_fmt yuv420p "$work/camera.mkv"
camera="filesrc location=$work/camera.mkv ! decodebin ! identity sync=true"
tone="audiotestsrc is-live=true wave=sine freq=440"

# The video's colour and the screen's slide in one screenshot: the same colour of the four.
same_colour() {
  local png=$1 i
  for i in 0 1 2 3; do
    if $looks "$png" >/dev/null 2>&1 <<LOOKS; then
60 100 540 360 colour:${rgb[$i]} the screen picture
740 90 180 120 colour:${rgb[$i]} the video
LOOKS
      echo "$png: both show colour ${rgb[$i]}"
      return 0
    fi
  done
  echo "$png: the screen $($looks "$png" 60 100 540 360), the video $($looks "$png" 740 90 180 120)"
  return 1
}

# Wrong usage is 2.
. "$src/tests/apps/support/usage.sh"
expect_usage_errors "$lecture" cast "--http $work/h --pictures $work/slides --camera --video-source videotestsrc" \
  "--http $work/h --pictures $work/slides --video-size 640x480" \
  "239.1.2.3:5000 --pictures $work/slides --video-source videotestsrc" \
  "--http $work/h --pictures $work/slides --video-source videotestsrc --video-size 641x480" \
  "--http $work/h --pictures $work/slides --video-source videotestsrc --audio-codec mp3" \
  "239.1.2.3:5000 --pictures $work/slides --base-url http://x/"

# A source that cannot start: one line, and the screen channel goes on to the end.
"$lecture" cast --http "$work/broken" --pictures "$work/slides" --fps 10 --frames 5 \
  --video-source "v4l2src device=$work/no-camera" 2>"$work/broken.err"
grep -q "the screen channel goes on" "$work/broken.err" || { cat "$work/broken.err"; exit 1; }
grep -q "5 frames" "$work/broken.err" || { cat "$work/broken.err"; exit 1; }

# HTTP: HLS and the screen channel in one folder, served by lecture serve.
# shellcheck source=support/site.sh
. "$src/tests/apps/support/site.sh"
mkdir -p "$work/site"
site_start "$lecture" "$work/site"
"$lecture" cast --http "$work/site" --base-url "$site_url" --pictures "$work/slides" --fps 0.25 \
  --video-source "$camera" --audio-source "$tone" --video-size 320x240 --seconds 30 \
  --record "$work/rec" 2>"$work/http.err" &
caster=$!
for _ in $(seq 600); do grep -q live00002.ts "$work/site/live.m3u8" 2>/dev/null && break; sleep 0.1; done
# The same folder behind nginx with the repository's configuration, watched at the same time
# through a configuration document that names nginx's address.
# shellcheck source=support/nginx.sh
. "$src/tests/apps/support/nginx.sh"
nginx_start "$src" "$work/site" "$work/nginx" || { echo "nginx is not installed"; exit 1; }
trap 'kill $nginx_pid $site_pid 2>/dev/null || true' EXIT
sed "s|$site_url|http://127.0.0.1:$nginx_port/|g" "$work/site/LivingBr.xml" >"$work/site/LivingNginx.xml"
grep -q "127.0.0.1:$nginx_port/live.m3u8" "$work/site/LivingNginx.xml" || { cat "$work/site/LivingNginx.xml"; exit 1; }
"$lecture" watch --config "http://127.0.0.1:$nginx_port/LivingNginx.xml" --mode 2 --stretch --seconds 10 \
  --screenshot "$work/nginx.png" >"$work/watch-nginx.out" 2>&1 &
through_nginx=$!
"$lecture" watch --config "${site_url}LivingBr.xml" --mode 2 --stretch --seconds 10 --screenshot "$work/http.png" \
  >"$work/watch-http.out" 2>&1 || { cat "$work/watch-http.out"; exit 1; }
wait $through_nginx || { cat "$work/watch-nginx.out"; exit 1; }
wait $caster || { cat "$work/http.err"; exit 1; }
same_colour "$work/http.png"
same_colour "$work/nginx.png"
# nginx served the playlist, its segments and the screen channel's files.
for what in 'GET /live.m3u8' 'GET /live0000[0-9]*.ts' 'GET /screen.xml' 'GET /resource/screen/'; do
  grep -q "$what" "$nginx_logs/access.log" || { echo "nginx served no $what"; exit 1; }
done

# The recording on demand: at 6 s the video is green, and so is the slide of that moment, through
# either index.
grep -c '<entry ' "$work/rec/index.xml" | grep -qx 8 || { cat "$work/rec/index.xml"; exit 1; }
for index in index.xml index.ghx; do
  "$lecture" watch --media "$work/rec/video.ts" --index "$work/rec/$index" --stretch --seconds 6 \
    --screenshot "$work/ondemand-$index.png" >"$work/ondemand.out" 2>&1 || { cat "$work/ondemand.out"; exit 1; }
  same_colour "$work/ondemand-$index.png"
done

if ! unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo' 2>/dev/null; then
  echo "cast_media: multicast part skipped: network namespaces are not permitted here"
  exit 0
fi
cat >"$work/multicast.sh" <<SH
set -eu
ip link set lo up
ip route add 224.0.0.0/4 dev lo
"$lecture" cast 239.255.50.1:46300 --pictures "$work/slides" --fps 0.25 --video-source "$camera" \
  --audio-source "$tone" --video-size 320x240 --video-group 239.255.50.2:46302 \
  --config-out "$work/LivingBr.xml" --seconds 16 2>"$work/multicast.err" &
caster=\$!
while [ ! -f "$work/LivingBr.xml" ]; do sleep 0.1; done
"$lecture" watch --config "$work/LivingBr.xml" --mode 2 --stretch --seconds 10 --screenshot "$work/multicast.png" \
  >"$work/watch-multicast.out" 2>&1
wait \$caster
SH
unshare -n sh "$work/multicast.sh" || { cat "$work/multicast.err" "$work/watch-multicast.out"; exit 1; }
grep -q 'udp://239.255.50.2:46302' "$work/LivingBr.xml"
same_colour "$work/multicast.png"

# A disk that fills while recording: one line, the live channel goes to the end, and the video
# written so far plays.
if unshare -m sh -c "mkdir -p '$work/small' && mount -t tmpfs -o size=48k tmpfs '$work/small'" 2>/dev/null; then
  unshare -m sh -c "mount -t tmpfs -o size=48k tmpfs '$work/small' && \
    '$lecture' cast --http '$work/full-live' --pictures '$work/slides' --fps 2 --video-source '$camera' \
      --video-size 320x240 --video-kbps 800 --record '$work/small/rec' --seconds 8 2>'$work/full.err'; \
    cp -r '$work/small/rec' '$work/full-rec'"
  grep -q 'recording stopped' "$work/full.err" || { cat "$work/full.err"; exit 1; }
  [ "$(grep -c 'recording stopped' "$work/full.err")" -le 2 ] || { cat "$work/full.err"; exit 1; }
  grep -Eq '1[67] frames' "$work/full.err" || { cat "$work/full.err"; exit 1; }
  [ -s "$work/full-rec/video.ts" ]
  # The recorded video up to the full disk decodes to the camera's first colour.
  "${ff[@]}" -i "$work/full-rec/video.ts" -map 0:v -frames:v 1 "$work/full.png"
  $looks "$work/full.png" <<LOOKS
0 0 320 240 colour:${rgb[0]} the recorded video
LOOKS
else
  echo "cast_media: full-disk part skipped: mounts of its own are not permitted here"
fi
echo "cast_media: screenshots in $work"
