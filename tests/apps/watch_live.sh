#!/usr/bin/env bash
# lecture watch and lecture host with a live broadcast over HTTP, as a person sees it: the teacher's
# screen picture beside the teacher's video (both fetched from a loopback server), and a stretched
# screen picture that follows the window when the host makes it larger.
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 work=$3/watch_live
media=$(realpath "$3/../../test-media")
looks="python3 $src/tests/apps/pnglooks.py"
# shellcheck source=support/site.sh
. "$src/tests/apps/support/site.sh"
rm -rf "$work" && mkdir -p "$work/site/live/resource/screen"
export XDG_CONFIG_HOME=$work/config LECTURE_REGISTRY=$work/registry.reg

# The teacher's side: the video, a live index naming one screen picture, the configuration.
cp "$media/green.mkv" "$work/site/"
cp "$media/cyan.jpg" "$work/site/live/resource/screen/1.jpg"
cat >"$work/site/live/index.xml" <<'XML'
<live fileid="1"><r time="0" location="resource/screen/1.jpg" curl="" type="SCR"/></live>
XML
site_start "$lecture" "$work/site"
base=${site_url%/}
cat >"$work/site/LivingBr.xml" <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="$base/green.mkv" kept=""
  screen="$base/live/index.xml"/></living>
XML

# Mode 2: the screen area shows the picture, the video column the video.
"$lecture" watch --config "$base/LivingBr.xml" --mode 2 --seconds 4 --screenshot "$work/both.png" \
  >"$work/both.out" 2>&1 || { cat "$work/both.out"; exit 1; }
$looks "$work/both.png" <<'LOOKS'
60 100 540 360 colour:0,255,255 the screen picture
740 90 180 120 colour:0,255,0 the video
LOOKS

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
echo "60 100 540 500 colour:0,255,255 the stretched picture" | $looks "$work/before.png"
echo "700 640 300 260 colour:0,255,255 the picture where the larger screen area goes beyond the old one" |
  $looks "$work/after.png"
echo "watch_live: screenshots $work/both.png $work/after.png"
