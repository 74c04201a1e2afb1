#!/usr/bin/env bash
# The worked example of docs/authoring.md, as an author would use it: its video made by the script
# beside it, the document packed, inspect naming the slide's second step at 15 s, and the packed
# courseware played: each screenshot shows the page of its time (the title page, the slide with
# two of its three steps played, the summary reached through the index), and the 16:9 video whole
# in its panel, its aspect kept.
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 work=$3/authoring_example
rm -rf "$work" && mkdir -p "$work"
export LECTURE_DOCUMENTS_DIR=$work/docs
fail() { echo "FAIL: $*" >&2; exit 1; }
colour() { python3 "$src/tests/apps/pngcolour.py" "$@" >/dev/null || fail "$1: $2..$5 is not $6 $7 $8"; }

cp -r "$src/docs/example" "$work/example"
cd "$work/example"
./make-video.sh
"$lecture" pack lesson.xml lesson.kcw 2>pack.err || { cat pack.err; fail "pack"; }
[ ! -s pack.err ] || { cat pack.err; fail "pack warned"; }

# The times are delays: the third effect resource (index 3) is current from 14 s to 18 s.
"$lecture" inspect lesson.kcw --json --at 15000 --at 24000 >inspect.json
python3 - inspect.json <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
streams = {s["name"]: s for s in d["streams"]}
lecture = streams["lecture"]
assert [r["start"] for r in lecture["resources"]] == [0, 6000, 10000, 14000, 18000, 24000], lecture
assert lecture["indexAt"] == {"15000": 3, "24000": 5}, lecture["indexAt"]
assert lecture["resources"][3]["typeName"] == "ppthtmleffect", lecture
assert [r["start"] for r in streams["mark"]["resources"]] == [0, 6000, 24000], streams["mark"]
# The length counts the video's own 30 s, as the player does.
assert d["length"] == 30000, d["length"]
assert [s["name"] for s in d["disabled"]] == ["notes"], d["disabled"]
PY

green="40 150 90" ice="90 170 230" water="30 80 200" purple="110 50 140" video="140 30 30"
# The video opens as the lecture plays; once it plays (its own clock runs), the lecture is paused
# and moved to each time looked at, so that a slow machine's screenshot still shows that time. The
# slide is shown before its steps are: a step clicks the slide's first frame, which a page still
# loading does not have yet.
cat >play.txt <<SCRIPT
ui wait suiPanelVideo colour $video 0.3
ui wait Time "0:04 /"
Pause()
Position = 2000
ui wait PanelLecture colour $green
ui wait VideoArea colour $video 0.4
ui where VideoArea
ui where PanelLecture
screenshot $work/title.png
Position = 7000
ui wait PanelLecture colour 255 255 255
Position = 15000
ui wait PanelLecture colour $water 0.25
screenshot $work/slide.png
ui click MarkList 2
ui wait PanelLecture colour $purple
screenshot $work/summary.png
SCRIPT
"$lecture" play lesson.kcw --from-start --script play.txt >play.out 2>play.err || {
  cat play.out play.err
  fail "play"
}
read -r vx vy vw vh < <(sed -n 's/^VideoArea at \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\) in window .*/\1 \2 \3 \4/p' play.out)
read -r px py pw ph < <(sed -n 's/^PanelLecture at \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\) in window .*/\1 \2 \3 \4/p' play.out)
[ -n "${vw:-}" ] && [ -n "${pw:-}" ] || { cat play.out; fail "no places"; }

# The lecture area: the page of each time.
inner() { echo $(($1 + 10)) $(($2 + 10)) $(($1 + $3 - 10)) $(($2 + $4 - 10)); }
# shellcheck disable=SC2046,SC2086
colour "$work/title.png" $(inner $px $py $pw $ph) $green 0.8
# The slide after two steps: ice on the left third, water in the middle, the third column blank.
third=$((pw / 3))
# shellcheck disable=SC2046,SC2086
colour "$work/slide.png" $(inner $px $py $((third)) $ph) $ice 0.8
# shellcheck disable=SC2046,SC2086
colour "$work/slide.png" $(inner $((px + third)) $py $third $ph) $water 0.8
# shellcheck disable=SC2046,SC2086
colour "$work/slide.png" $(inner $((px + 2 * third)) $py $third $ph) 255 255 255 0.8
# shellcheck disable=SC2046,SC2086
colour "$work/summary.png" $(inner $px $py $pw $ph) $purple 0.8

# The 640 x 360 video fills its panel's width or height, never both unless the panel is 16:9:
# the picture is centred, black bands on the other two sides.
read -r sx sy sw sh < <(python3 -c "
w, h = $vw, $vh
sw, sh = (w, w * 9 // 16) if w * 9 <= h * 16 else (h * 16 // 9, h)
print($vx + (w - sw) // 2, $vy + (h - sh) // 2, sw, sh)")
# shellcheck disable=SC2086
colour "$work/title.png" $((sx + 4)) $((sy + 4)) $((sx + sw - 4)) $((sy + sh * 2 / 3)) $video 0.8
if [ $((sh + 12)) -lt "$vh" ]; then  # bands above and below
  colour "$work/title.png" "$sx" "$vy" $((sx + sw)) $((sy - 2)) 0 0 0 0.9
  colour "$work/title.png" "$sx" $((sy + sh + 2)) $((sx + sw)) $((vy + vh)) 0 0 0 0.9
elif [ $((sw + 12)) -lt "$vw" ]; then  # bands left and right
  colour "$work/title.png" "$vx" "$sy" $((sx - 2)) $((sy + sh)) 0 0 0 0.9
  colour "$work/title.png" $((sx + sw + 2)) "$sy" $((vx + vw)) $((sy + sh)) 0 0 0 0.9
fi
echo "authoring_example: all good ($work)"
