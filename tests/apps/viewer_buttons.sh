#!/usr/bin/env bash
# The broadcast viewer's own buttons as a person uses them, in the component container: a button
# lights up under the mouse, the skin menu switches to the blue skin, the screen is maximised with
# the video in its small window (dragged by its title, widened by its right strip, closed), the
# screen and the video are restored and maximised, the splitter widens the video column and the
# bottom bar moves it to the left. Coordinates in the checks are those of the 958 x 713 window.
# The viewer lights a button while the pointer is over it by asking the display where the pointer
# is: this test moves the pointer of an X server of its own, and Wayland lets no program move it.
# display: x11 private
set -euo pipefail
lecture=$1 src=$2 work=$3/viewer_buttons
rm -rf "$work" && mkdir -p "$work"
export LECTURE_REGISTRY=$work/registry.reg
"$lecture" register | grep -q '^registered .*/libTovikProj.so$'

cat >"$work/script.txt" <<'SCRIPT'
ui move TSImg_Scr_Max
screenshot hover.png
ui move PanelScreenCenter
wait 100
screenshot plain.png
ui click TSImg_Skin_Type0
wait 50
screenshot menu.png
ui click Label_Style1
wait 50
SkinType
screenshot blue-menu.png
ui move PanelScreenCenter
wait 100
screenshot blue.png
ui click TSImg_Scr_Max
wait 50
screenshot screen-max.png
ui drag Img_Single_UpFit1 -500 -255
ui drag Img_Single_RightFit1 188 0
wait 50
screenshot moved-widened.png
ui click TSImg_Video_Close
wait 50
screenshot closed.png
ui click TSImg_Scr_Reset
wait 50
screenshot restored.png
ui click TSImg_Video_Max
wait 50
screenshot video-max.png
ui click TSImg_Video_Reset
ui drag SplitterLR -100 0
wait 50
screenshot split.png
ui click TSImg_Video_Left1
wait 50
screenshot left.png
SCRIPT
(cd "$work" && "$lecture" host TovikProj.Tovik script.txt >out.txt 2>err.txt) || { cat "$work/err.txt"; exit 1; }
if grep -q FAILED "$work/out.txt" || ! grep -qx "SkinType = 1" "$work/out.txt"; then
  echo "the script failed, or the skin menu did not switch the skin:"
  cat "$work/out.txt"
  exit 1
fi

png() { python3 "$src/tests/apps/pnglooks.py" "$work/$1.png" "${@:2}"; }
status=0
# The maximise button is darker while the mouse is over it, and light again once it left.
read -r r g b < <(png plain 17 17 17 14)
png hover <<<"17 17 17 14 darker-than:$((r + g + b - 40)) lit maximise button" || status=1
# The skin menu (615,631 93 x 50, a black border) over the skin button.
png plain <<<"615 640 1 30 white no skin menu yet" || status=1
png menu <<'CHECKS' || status=1
615 640 1 30 dark left border of the skin menu
625 635 16 16 darker-than:720 check mark beside "hoar "
625 656 16 16 white no check mark beside "blue "
120 3 300 28 greywhite title bar before the switch
CHECKS
png blue-menu <<'CHECKS' || status=1
615 640 1 30 dark skin menu still open
625 635 16 16 white no check mark beside "hoar "
625 656 16 16 darker-than:720 check mark beside "blue "
120 3 300 28 blue title bar after choosing blue
70 684 500 26 blue bottom bar after choosing blue
CHECKS
png blue <<<"615 640 1 30 white skin menu closed once the mouse left it" || status=1
# The single-video window at the bottom-right corner of the desk-top (730,442 219 x 237): navy
# video in a blue frame whose top-right corner is cut; the screen area takes the column's place.
png screen-max <<'CHECKS' || status=1
760 500 150 100 navy video in the small window
735 450 150 20 blue title strip of the small window
940 442 8 1 white cut corner of the small window
720 40 200 300 white screen area where the column was
CHECKS
# Dragged by its title to 230,187 and widened to 400 (height 373).
png moved-widened <<'CHECKS' || status=1
260 240 340 250 navy video in the moved and widened window
760 500 150 100 white where the window was
CHECKS
png closed <<'CHECKS' || status=1
260 240 340 250 white screen area after closing the window
CHECKS
png restored <<'CHECKS' || status=1
720 40 200 4 status status strip of the column
720 70 200 150 navy video back in the column
CHECKS
png video-max <<'CHECKS' || status=1
20 40 900 4 status status strip across the window
100 120 750 400 navy video across the window
CHECKS
# The column made 345 wide: its video 340 x 255 below the status strip.
png split <<'CHECKS' || status=1
612 40 100 4 status status strip of the wider column
620 80 300 220 navy taller video
CHECKS
png left <<'CHECKS' || status=1
20 40 200 4 status status strip on the left
20 80 300 220 navy video on the left
720 40 200 300 white screen area on the right
CHECKS
[ "$status" = 0 ] || exit 1
echo "viewer_buttons: screenshots in $work"
