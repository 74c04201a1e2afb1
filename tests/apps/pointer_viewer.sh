#!/usr/bin/env bash
# The broadcast viewer's buttons under the display's own pointer (XTest through xdotool), in the
# component container: the screen's maximise button lights up while the pointer is over it, goes
# back once the pointer has left it (the viewer follows the pointer itself, not only its events),
# and a click on it maximises the screen with the video in its small window.
# display: x11 private
set -euo pipefail
lecture=$1 src=$2 work=$3/pointer_viewer
rm -rf "$work" && mkdir -p "$work"
export LECTURE_REGISTRY=$work/registry.reg
. "$src/tests/apps/support/pointer.sh"
"$lecture" register | grep -q '^registered .*/libTovikProj.so$'

cat >"$work/hover.txt" <<SCRIPT
ui where TSImg_Scr_Max
ui wait TSImg_Scr_Max picture
screenshot $work/lit.png
ui wait TSImg_Scr_Max picture
screenshot $work/unlit.png
ui where PanelRightTotal
ui wait PanelRightTotal place
screenshot $work/screen-max.png
SCRIPT
pointer_start "$work/host.out" "$lecture" host TovikProj.Tovik "$work/hover.txt"

place TSImg_Scr_Max 1
button="$x $y $w $h" button_x=$cx button_y=$cy
xdotool mousemove --sync --window "$window" "$button_x" "$button_y"
place TSImg_Scr_Max 2
# Over the screen area, away from every button.
xdotool mousemove --sync --window "$window" 300 300
place TSImg_Scr_Max 3
place PanelRightTotal 1
xdotool mousemove --sync --window "$window" "$button_x" "$button_y" click 1
place PanelRightTotal 2
pointer_end

png() { python3 "$src/tests/apps/pnglooks.py" "$work/$1.png" "${@:2}"; }
read -r r g b < <(png unlit $button)
png lit <<<"$button darker-than:$((r + g + b - 40)) maximise button lit under the pointer" || exit 1
# The column gave its place to the screen; the video is in the small window at the bottom right.
png screen-max <<'CHECKS' || exit 1
760 500 150 100 navy video in the small window
720 40 200 300 white screen area where the column was
CHECKS
echo "pointer_viewer: ok ($work)"
