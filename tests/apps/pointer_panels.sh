#!/usr/bin/env bash
# lecture play's panels with the display's own pointer (XTest through xdotool): the lecture panel's
# caption button "+" gives the control to the pages, with the video in a small box over them, and
# that box follows the pointer that drags it by its caption.
# display: x11 private
set -euo pipefail
lecture=$1 src=$2 work=$3/pointer_panels
media=$(realpath "$3/../../test-media")
rm -rf "$work" && mkdir -p "$work/lesson"
export LECTURE_DOCUMENTS_DIR=$work/docs
. "$src/tests/apps/support/pointer.sh"

cp "$media/colour.mkv" "$media/green.html" "$work/lesson/"
cat >"$work/lesson/lesson.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kelcourseware ver="2.0" id="pointer-panels">
  <content>
    <stream name="video"><resources><resource time="00:00:00.000" type="asf" url="colour.mkv"/></resources></stream>
    <stream name="lecture"><resources><resource time="00:00:00.000" type="html" url="green.html"/></resources></stream>
  </content>
</kelcourseware>
XML
"$lecture" pack "$work/lesson/lesson.xml" "$work/lesson/lesson.kcw"

cat >"$work/panels.txt" <<SCRIPT
ui where PanelLecture
ui where suiButMaxPic
ui wait PanelLecture place
ui where SizePanelVideo
ui where suiPanelVideoCaption
ui wait SizePanelVideo place
screenshot $work/moved.png
SCRIPT
pointer_start "$work/play.out" "$lecture" play "$work/lesson/lesson.kcw" --from-start --script "$work/panels.txt"

# The caption button, clicked where it is.
place PanelLecture 1
read -r lecture_x lecture_w <<<"$x $w"
place suiButMaxPic 1
xdotool mousemove --sync --window "$window" "$cx" "$cy" click 1
place PanelLecture 2
[ "$x" -lt "$lecture_x" ] && [ "$w" -gt "$lecture_w" ] ||
  { echo "the pages did not take the control: at $x, $w wide (were at $lecture_x, $lecture_w wide)"; exit 1; }

# The box, dragged by its caption (left of its buttons) 150 to the right and 100 up. The program
# answers at the first move it sees, so the pointer moves there at once.
place SizePanelVideo 1
read -r box_x box_y <<<"$x $y"
place suiPanelVideoCaption 1
xdotool mousemove --sync --window "$window" $((x + w / 4)) "$cy" mousedown 1 \
  mousemove_relative --sync -- 150 -100 mouseup 1
place SizePanelVideo 2
pointer_end
[ "$x" = $((box_x + 150)) ] && [ "$y" = $((box_y - 100)) ] ||
  { echo "the box went from $box_x,$box_y to $x,$y, not 150 right and 100 up"; pointer_said; exit 1; }
# The video plays in the moved box.
python3 "$src/tests/apps/pngcolour.py" "$work/moved.png" $((x + 10)) $((y + 30)) $((x + w - 10)) $((y + h - 40)) \
  220 40 40 0.9 || { echo "no video in the moved box ($work/moved.png)"; exit 1; }
echo "pointer_panels: ok ($work)"
