#!/usr/bin/env bash
# lecture watch in its default window shows a 1024 x 768 slide, larger than its screen area, whole
# and with its aspect kept: shrunk to the area's width or height, centred, all four of its quadrants
# seen in their places; with --stretch it fills the area.
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 kit=$3/lecture_testkit work=$3/watch_fit
media=$(realpath "$3/../../test-media")
rm -rf "$work" && mkdir -p "$work/lecture"
export XDG_CONFIG_HOME=$work/config
fail() { echo "FAIL: $*" >&2; exit 1; }
colour() { python3 "$src/tests/apps/pngcolour.py" "$@" >/dev/null || fail "$1: $2..$5 is not $6 $7 $8"; }

"$kit" quadrants "$work/lecture/slide.jpg" 1024 768
cat >"$work/lecture/index.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<index>
  <item caption="Slide" n="" time="0" location="slide.jpg" m="" type="SCR"/>
</index>
XML
red="220 30 30" green="30 200 40" blue="30 40 210" yellow="240 230 40"

# watch NAME ARGUMENTS...: the slide shown, where the screen is, a screenshot NAME.png.
watch() {
  local name=$1
  shift
  cat >"$work/$name.txt" <<SCRIPT
ui wait DBufPaintBoxScreen colour $yellow 0.15
ui where DBufPaintBoxScreen
screenshot $work/$name.png
SCRIPT
  "$lecture" watch --media "$media/green.mkv" --index "$work/lecture/index.xml" --script "$work/$name.txt" \
    "$@" >"$work/$name.out" 2>&1 || { cat "$work/$name.out"; fail "watch $name"; }
  read -r x y w h < <(sed -n 's/^DBufPaintBoxScreen at \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\) in .*/\1 \2 \3 \4/p' \
    "$work/$name.out")
  [ -n "${w:-}" ] || { cat "$work/$name.out"; fail "watch $name: no place"; }
}
# quadrants FILE X Y W H: the four quadrants of the picture fill that rectangle.
quadrants() {
  local f=$1 x=$2 y=$3 w=$4 h=$5
  local mx=$((x + w / 2)) my=$((y + h / 2))
  colour "$f" $((x + 4)) $((y + 4)) $((mx - 4)) $((my - 4)) $red 0.95
  colour "$f" $((mx + 4)) $((y + 4)) $((x + w - 4)) $((my - 4)) $green 0.95
  colour "$f" $((x + 4)) $((my + 4)) $((mx - 4)) $((y + h - 4)) $blue 0.95
  colour "$f" $((mx + 4)) $((my + 4)) $((x + w - 4)) $((y + h - 4)) $yellow 0.95
}

watch fit
[ "$w" -lt 1024 ] && [ "$h" -lt 768 ] || fail "the default window's screen area ${w}x$h takes the slide whole"
# Shrunk to the area's width or height, 4:3 kept, centred.
read -r sx sy sw sh < <(python3 -c "
w, h = $w, $h
sw, sh = (w, w * 3 // 4) if w * 3 <= h * 4 else (h * 4 // 3, h)
print($x + (w - sw) // 2, $y + (h - sh) // 2, sw, sh)")
quadrants "$work/fit.png" "$sx" "$sy" "$sw" "$sh"
if [ $((sh + 12)) -lt "$h" ]; then
  colour "$work/fit.png" "$sx" "$y" $((sx + sw)) $((sy - 2)) 0 0 0 0.9
  colour "$work/fit.png" "$sx" $((sy + sh + 2)) $((sx + sw)) $((y + h)) 0 0 0 0.9
elif [ $((sw + 12)) -lt "$w" ]; then
  colour "$work/fit.png" "$x" "$sy" $((sx - 2)) $((sy + sh)) 0 0 0 0.9
  colour "$work/fit.png" $((sx + sw + 2)) "$sy" $((x + w)) $((sy + sh)) 0 0 0 0.9
fi

# Stretched, the picture fills the area whatever its aspect.
watch stretch --stretch
quadrants "$work/stretch.png" "$x" "$y" "$w" "$h"
echo "watch_fit: all good ($work)"
