#!/usr/bin/env bash
# lecture watch --skin, --video-align and --mode with a live broadcast: what a person sees in the
# viewer's window. Coordinates are those of the 958 x 713 window: the title bar is 35 high, the
# frame strips 8 (left) and 9 (right), the bottom bar 34; the video column is 245 wide.
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 work=$3/watch_layouts
rm -rf "$work" && mkdir -p "$work"
. "$src/tests/apps/support/broadcast.sh"
if ! broadcast_permitted; then
  echo "watch_layouts: skipped (private network namespaces are not permitted here)"
  exit 0
fi
broadcast_prepare "$src" "$work"

# Every layout is watched in one namespace while the teacher's screen is sent.
cat >"$work/run.sh" <<'SH'
set -eu
lecture=$1 work=$2
watch() {
  local name=$1
  shift
  "$lecture" watch --config "$work/LivingBr.xml" --seconds 2.5 \
    --screenshot "$work/$name.png" "$@" 2>"$work/$name.err" || { cat "$work/$name.err"; exit 1; }
}
watch skin0
watch skin1 --skin 1
watch left --video-align 0
watch video --mode 0
watch screen --mode 1 --stretch
SH
broadcast_run "$work" 60 "$work/run.sh" "$lecture" "$work"

look() { python3 "$src/tests/apps/pnglooks.py" "$work/$1.png"; }
status=0
# Skin 0 is grey-white, skin 1 blue: the title bar, the left strip and the bottom bar. The normal
# layout has the video column on the right with its status strip and the centred screen picture on
# the left.
look skin0 <<'CHECKS' || status=1
120 3 300 28 greywhite title bar of skin 0
1 100 6 500 greywhite left strip of skin 0
70 684 500 26 greywhite bottom bar of skin 0
720 40 200 4 status status strip on the right
200 150 450 350 varied screen picture on the left
20 40 200 4 white screen area above the centred picture
CHECKS
look skin1 <<'CHECKS' || status=1
120 3 300 28 blue title bar of skin 1
1 100 6 500 blue left strip of skin 1
70 684 500 26 blue bottom bar of skin 1
CHECKS
# --video-align 0: the column is on the left and the screen on the right.
look left <<'CHECKS' || status=1
20 40 200 4 status status strip on the left
720 40 200 4 white screen area at the right
400 150 450 350 varied screen picture on the right
CHECKS
# --mode 0: the video takes the whole desk-top; no screen picture, no index list.
look video <<'CHECKS' || status=1
20 40 900 4 status status strip across the window
100 120 750 400 darker-than:200 video across the window
CHECKS
# --mode 1 --stretch: the screen takes the whole desk-top, the picture stretched over it (the test
# picture's black left bar reaches the window's left edge); no video column, no video window.
look screen <<'CHECKS' || status=1
12 150 60 300 dark stretched picture's left bar
600 100 340 100 varied picture where the column was
730 450 210 60 varied picture where the video window would be
CHECKS
[ "$status" = 0 ] || exit 1
echo "watch_layouts: screenshots in $work"
