#!/usr/bin/env bash
# lecture watch and lecture host with a live broadcast over HTTP, as a person sees it: the teacher's
# screen picture beside the teacher's video (both fetched from a loopback server), and a stretched
# screen picture that follows the window when the host makes it larger.
set -euo pipefail
lecture=$1 src=$2 work=$3/watch_live
media=$(realpath "$3/../../test-media")
region="python3 $src/tests/apps/png_region.py"
rm -rf "$work" && mkdir -p "$work/site/live/resource/screen"
export XDG_CONFIG_HOME=$work/config LECTURE_REGISTRY=$work/registry.reg

# The teacher's side: the video, a live index naming one screen picture, the configuration.
cp "$media/green.mkv" "$work/site/"
cp "$media/cyan.jpg" "$work/site/live/resource/screen/1.jpg"
cat >"$work/site/live/index.xml" <<'XML'
<live fileid="1"><r time="0" location="resource/screen/1.jpg" curl="" type="SCR"/></live>
XML
python3 "$src/tests/apps/serve.py" "$work/site" "$work/port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
base=http://127.0.0.1:$(cat "$work/port")
cat >"$work/site/LivingBr.xml" <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="$base/green.mkv" kept=""
  screen="$base/live/index.xml"/></living>
XML

# Mode 2: the screen area shows the picture, the video column the video.
"$lecture" watch --config "$base/LivingBr.xml" --mode 2 --seconds 4 --screenshot "$work/both.png" \
  >"$work/both.out" 2>&1 || { cat "$work/both.out"; exit 1; }
$region "$work/both.png" 60 100 600 460 0 255 255 0.9 740 90 920 210 0 255 0 0.9 >/dev/null

# Screen only, stretched, in a host that then makes its window larger: the picture is drawn again
# over the whole new screen area instead of leaving the old one in its corner.
"$lecture" register >/dev/null
cat >"$work/stretch.txt" <<SCRIPT
BroadCastType = 0
FLivingBr = "$base/LivingBr.xml"
mode = 1
ScrStretch = true
Start()
wait 2500
screenshot $work/before.png
resize 1400 1000
wait 1000
screenshot $work/after.png
Stop()
SCRIPT
"$lecture" host TovikProj.Tovik "$work/stretch.txt" >"$work/stretch.out" 2>"$work/stretch.err" ||
  { cat "$work/stretch.out" "$work/stretch.err"; exit 1; }
if grep -q FAILED "$work/stretch.out"; then cat "$work/stretch.out"; exit 1; fi
$region "$work/before.png" 60 100 600 600 0 255 255 0.9 >/dev/null
# Where the larger window's screen area goes beyond the old one.
$region "$work/after.png" 700 640 1000 900 0 255 255 0.9 >/dev/null
echo "watch_live: screenshots $work/both.png $work/after.png"
