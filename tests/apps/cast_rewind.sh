#!/usr/bin/env bash
# display: x11 wayland
# Looking back at the live screen: lecture cast --http of numbered pictures at 10 frames a second
# with a live HLS video beside it; a minute into the cast the viewer (--rewind 5) moves 30 s back
# and shows the picture of 30 s before while the video plays on; Backspace goes 10 s further, and
# "back to live" and End return to the newest picture.
set -euo pipefail
lecture=$1 src=$2 kit=$3/lecture_testkit work=$3/cast_rewind
looks="python3 $src/tests/apps/pnglooks.py"
rm -rf "$work" && mkdir -p "$work/pictures" "$work/site/live" "$work/site/video"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export LECTURE_REGISTRY=$work/registry.reg
mkdir -m 700 "$XDG_RUNTIME_DIR"

fps=10
"$kit" numbers "$work/pictures" 2000
# shellcheck source=support/site.sh
. "$src/tests/apps/support/site.sh"
site_start "$lecture" "$work/site"
# After site_start, whose own trap this one replaces.
pids=("$site_pid")
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
ffmpeg -hide_banner -loglevel error -nostdin -y -re -f lavfi -i color=c=0x00FF00:size=320x240:rate=25 \
  -c:v libx264 -preset ultrafast -tune zerolatency -g 25 -pix_fmt yuv420p -f hls -hls_time 1 \
  -hls_list_size 5 -hls_flags delete_segments "$work/site/video/live.m3u8" &
pids+=("$!")
cat >"$work/site/LivingBr.xml" <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="${site_url}video/live.m3u8" kept=""
  screen="${site_url}live/screen.xml"/></living>
XML
"$lecture" cast --http "$work/site/live" --pictures "$work/pictures" --fps $fps --frames 2000 \
  2>"$work/cast.txt" &
pids+=("$!")
for _ in $(seq 600); do
  [ -f "$work/site/video/live.m3u8" ] && [ -e "$work/site/live/resource/screen/inc5.dat" ] && break
  sleep 0.1
done

shot() { echo "ui grab PanelScreenCenter \"$work/$1.png\""; }
cat >"$work/rewind.txt" <<SCRIPT
ui wait LabelProgress "live"
wait 55000
$(shot live1)
ui read LabelStatus
ui set SliderRewind -30
ui wait LabelProgress "30 s back"
$(shot back30)
ui read LabelStatus
ui key PanelScreenCenter Backspace
ui wait LabelProgress "40 s back"
$(shot back40)
ui click ButtonBackToLive
ui wait LabelProgress "live"
$(shot live2)
ui set SliderRewind -20
ui wait LabelProgress "20 s back"
ui key PanelScreenCenter End
ui wait LabelProgress "live"
$(shot live3)
SCRIPT
"$lecture" watch --config "${site_url}LivingBr.xml" --mode 2 --rewind 5 --script "$work/rewind.txt" \
  >"$work/watch.out" 2>"$work/watch.err" || { cat "$work/watch.out" "$work/watch.err"; exit 1; }

number() { "$kit" number "$work/$1.png"; }
live1=$(number live1) back30=$(number back30) back40=$(number back40) live2=$(number live2)
live3=$(number live3)
echo "numbers shown: live $live1, 30 s back $back30, 40 s back $back40, live $live2, live $live3"
for n in "$live1" "$back30" "$back40" "$live2" "$live3"; do
  [ "$n" != none ] || { echo "a screenshot shows no numbered picture"; cat "$work/watch.out"; exit 1; }
done
# The history keeps a picture every 200 ms, and the replay goes on while the status is looked at.
near() { [ "$1" -ge $(($2 - 2 * fps)) ] && [ "$1" -le $(($2 + 2 * fps)) ]; }
near "$back30" $((live1 - 30 * fps)) || { echo "30 s back shows $back30, live was $live1"; exit 1; }
near "$back40" $((back30 - 10 * fps)) || { echo "40 s back shows $back40 after $back30"; exit 1; }
[ "$live2" -ge "$live1" ] && [ "$live3" -ge "$live2" ] || { echo "back to live did not show the newest"; exit 1; }
# The video played on in the status strip and on screen while the screen was moved back.
[ "$(grep -c '^LabelStatus = "playing' "$work/watch.out")" = 2 ] || { cat "$work/watch.out"; exit 1; }
$looks "$work/back30.png" <<'LOOKS'
740 90 180 120 colour:0,255,0 the live video
LOOKS
# What was kept went with the viewer.
[ -z "$(find "$work/cache" -name '*.jpg' 2>/dev/null)" ] || { echo "pictures left in the cache"; exit 1; }
echo "cast_rewind: ok"
