#!/usr/bin/env bash
# display: x11 wayland
# The recorded player's panels move while its video plays: the video maximised and back, the lecture
# maximised with the video floating in a box that is dragged by its caption, the lecture full screen
# and back by Esc. After every move the program is alive and the video's red picture is drawn where
# the video now is.
set -euo pipefail
lecture=$1 src=$2 work=$3/play_panels
media=$(dirname "$work")/../../test-media
rm -rf "$work" && mkdir -p "$work/lesson"
export LECTURE_DOCUMENTS_DIR=$work/docs
colour() { python3 "$src/tests/apps/pngcolour.py" "$@"; }
size() { python3 -c "import struct; d = open('$1', 'rb').read(24); print(*struct.unpack('>II', d[16:24]))"; }

cp "$media/colour.mkv" "$media/blue.html" "$work/lesson/"
cat >"$work/lesson/lesson.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kelcourseware ver="2.0" id="panels-check">
  <content>
    <stream name="video"><resources><resource time="00:00:00.000" type="asf" url="colour.mkv"/></resources></stream>
    <stream name="lecture"><resources><resource time="00:00:00.000" type="html" url="blue.html"/></resources></stream>
    <stream name="mark"><resources><resource time="00:00:00.000" type="string" url="Blue page"/></resources></stream>
  </content>
</kelcourseware>
XML
# Each move is made by the panels at once; the short waits only let the window system show it.
cat >"$work/moves.txt" <<'SCRIPT'
wait 2000
screenshot docked.png
ui click suiButMaxVideo
wait 500
screenshot video-max.png
ui click suiButMinVideo
wait 500
screenshot back.png
ui click suiButMaxPic
wait 500
screenshot lecture-max.png
ui drag suiPanelVideoCaption 300 -200
wait 500
screenshot dragged.png
ui click suiButMinPic
wait 500
ui click suiButLectureFullScreen
wait 500
screenshot full.png
key Escape
wait 500
screenshot after.png
SCRIPT
(cd "$work" && "$lecture" play lesson/lesson.xml --script moves.txt >"$work/out.txt" 2>"$work/err.txt") ||
  { cat "$work/out.txt" "$work/err.txt"; exit 1; }

red="220 40 40" blue="40 40 220"
# shellcheck disable=SC2086
{
  colour "$work/docked.png" 20 40 270 250 $red 0.9
  colour "$work/video-max.png" 200 100 700 500 $red 0.9
  colour "$work/back.png" 20 40 270 250 $red 0.9
  # The lecture takes the window, the video floats in a box at its bottom left.
  colour "$work/lecture-max.png" 400 100 900 400 $blue 0.9
  colour "$work/lecture-max.png" 30 490 190 590 $red 0.9
  # Dragged by its caption, the box and its picture moved with the pointer.
  colour "$work/dragged.png" 330 290 490 390 $red 0.9
  colour "$work/dragged.png" 30 490 190 590 $blue 0.9
  colour "$work/after.png" 20 40 270 250 $red 0.9
}
read -r width height < <(size "$work/full.png")
box=$((width / 5))
# shellcheck disable=SC2086
colour "$work/full.png" $((width / 2)) 40 $((width - 20)) $((height / 2)) $blue 0.9
# shellcheck disable=SC2086
colour "$work/full.png" 20 $((height - box + 10)) $((box - 10)) $((height - 60)) $red 0.9
echo "play panels: all good ($work)"
