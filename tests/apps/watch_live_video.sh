#!/usr/bin/env bash
# display: x11 wayland
# lecture watch with the teacher's video live: as HLS being written while it plays (served over
# HTTP) and as MPEG-TS on a multicast group (inside a private network namespace), each beside the
# screen picture of the HTTP channel. The screenshots show the video's green frame and the cyan
# picture.
set -euo pipefail
lecture=$1 src=$2 work=$3/watch_live_video
media=$(realpath "$3/../../test-media")
looks="python3 $src/tests/apps/pnglooks.py"
# shellcheck source=support/site.sh
. "$src/tests/apps/support/site.sh"
rm -rf "$work" && mkdir -p "$work/site/live/resource/screen" "$work/site/video"
ff=(ffmpeg -hide_banner -loglevel error -nostdin -y)
green=(-re -f lavfi -i color=c=0x00FF00:size=320x240:rate=25 -c:v libx264 -preset ultrafast -tune zerolatency
  -g 25 -pix_fmt yuv420p)

cp "$media/cyan.jpg" "$work/site/live/resource/screen/1.jpg"
cat >"$work/site/live/index.xml" <<'XML'
<live fileid="1"><r time="0" location="resource/screen/1.jpg" curl="" type="SCR"/></live>
XML
site_start "$lecture" "$work/site"
base=${site_url%/}
configure() {
  cat >"$work/site/$1" <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="$2" kept=""
  screen="$base/live/index.xml"/></living>
XML
}
check() {
  $looks "$1" <<'LOOKS'
60 100 540 360 colour:0,255,255 the screen picture
740 90 180 120 colour:0,255,0 the live video
LOOKS
}

# HLS: a playlist of one-second segments, the oldest removed as new ones come.
"${ff[@]}" "${green[@]}" -f hls -hls_time 1 -hls_list_size 5 -hls_flags delete_segments \
  "$work/site/video/live.m3u8" &
writer=$!
trap 'kill $writer 2>/dev/null || true; kill $site_pid 2>/dev/null || true' EXIT
for _ in $(seq 600); do [ -f "$work/site/video/live.m3u8" ] && break; sleep 0.1; done
configure hls.xml "$base/video/live.m3u8"
"$lecture" watch --config "$base/hls.xml" --mode 2 --seconds 12 --screenshot "$work/hls.png" \
  >"$work/hls.out" 2>&1 || { cat "$work/hls.out"; exit 1; }
check "$work/hls.png"
kill $writer 2>/dev/null || true

# Multicast: the sender and the viewer in a network of their own, where nothing leaves loopback.
if ! unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo' 2>/dev/null; then
  echo "watch_live_video: multicast part skipped: network namespaces are not permitted here"
  exit 0
fi
# The screen channel is served again inside, where the outer loopback cannot be reached.
cat >"$work/ts.sh" <<SH
set -euo pipefail
ip link set lo up
ip route add 224.0.0.0/4 dev lo
. "$src/tests/apps/support/site.sh"
site_start "$lecture" "$work/site"
base=\${site_url%/}
cat >"$work/site/ts.xml" <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="udp://239.255.42.9:5006" kept=""
  screen="\$base/live/index.xml"/></living>
XML
${ff[*]} ${green[*]} -muxdelay 0 -muxpreload 0 -f mpegts 'udp://239.255.42.9:5006?pkt_size=1316' &
sender=\$!
trap 'kill \$sender \$site_pid 2>/dev/null || true' EXIT
"$lecture" watch --config "$work/site/ts.xml" --mode 2 --seconds 8 --screenshot "$work/ts.png" >"$work/ts.out" 2>&1
SH
unshare -n bash "$work/ts.sh" || { cat "$work/ts.out"; exit 1; }
check "$work/ts.png"
echo "watch_live_video: screenshots $work/hls.png $work/ts.png"
