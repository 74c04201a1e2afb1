#!/usr/bin/env bash
# lecture play: wrong arguments are refused; a generated lecture (a red video, a green page turning
# blue after 3 s, an index of two marks) plays from its XML document, from a packed file and from a
# loopback HTTP server, and the screenshots show what a person would see: the video in the video
# panel, the page of the moment beside it, or the lecture full screen with the video in its corner.
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 work=$3/play
media=$(dirname "$work")/../../test-media
rm -rf "$work" && mkdir -p "$work"
export LECTURE_DOCUMENTS_DIR=$work/docs
colour() { python3 "$src/tests/apps/pngcolour.py" "$@"; }

for bad in "" "--seconds 1" "a.xml b.xml" "a.xml --frobnicate" "a.xml --seconds x" "a.xml --seconds -1" \
  "a.xml --screenshot s.png" "a.xml --live http://m/live" "a.xml --media http://m/" "a.xml --show-mode -1" \
  "http://h/c.kcw --live http://m/live --media http://m/"; do
  set +e
  # shellcheck disable=SC2086
  "$lecture" play $bad >/dev/null 2>"$work/usage.txt"
  status=$?
  set -e
  [ "$status" = 2 ] || { echo "play $bad: exit $status, expected 2"; exit 1; }
  grep -q "^usage: lecture play" "$work/usage.txt" || { echo "play $bad: no usage line"; exit 1; }
done

# Courseware that cannot be played: a clear line and exit 1.
printf 'no courseware at all\n' >"$work/damaged.kcw"
for bad in "$work/missing.kcw" "$work/damaged.kcw"; do
  set +e
  "$lecture" play "$bad" --seconds 1 >/dev/null 2>"$work/error.txt"
  status=$?
  set -e
  [ "$status" = 1 ] || { echo "play $bad: exit $status, expected 1"; exit 1; }
  grep -q "^lecture play: .*$(basename "$bad")" "$work/error.txt" || { cat "$work/error.txt"; exit 1; }
done

mkdir -p "$work/lesson"
cp "$media/colour.mkv" "$media/green.html" "$media/blue.html" "$work/lesson/"
cat >"$work/lesson/lesson.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kelcourseware ver="2.0" id="play-check">
  <content>
    <stream name="video"><resources><resource time="00:00:00.000" type="asf" url="colour.mkv"/></resources></stream>
    <stream name="lecture"><resources>
      <resource time="00:00:00.000" type="html" url="green.html"/>
      <resource time="00:00:03.000" type="html" url="blue.html"/>
    </resources></stream>
    <stream name="mark"><resources>
      <resource time="00:00:00.000" type="string" url="Green page"/>
      <resource time="00:00:03.000" type="string" url="Blue page"/>
    </resources></stream>
  </content>
</kelcourseware>
XML
red="220 40 40" green="40 200 40" blue="40 40 220"
# Regions of the 940 x 662 window: the video above the index, the lecture pages on the right.
video_area="20 40 270 250" pages="320 60 920 640"
# Each run plays until what it checks has come, however slowly the machine draws it, and saves the
# window then.
# play_until NAME SCRIPT-LINES ARGS...: lecture play ARGS running those lines, then saving NAME.png.
play_until() {
  local name=$1 lines=$2
  shift 2
  printf '%s\nscreenshot %s\n' "$lines" "$work/$name.png" >"$work/$name.txt"
  "$lecture" play "$@" --script "$work/$name.txt" >"$work/$name.out" 2>"$work/err.txt" ||
    { cat "$work/err.txt" "$work/$name.out"; exit 1; }
}
# The turned page, and the video beside it.
turned="ui wait PanelLecture colour $blue
ui wait suiPanelVideo colour $red 0.5"

# The document itself, packed beside it for the run and removed after: its pages come and turn,
# however slowly they are drawn (a loaded machine may draw the first one only after its 3 s, so the
# turned page is what is waited for).
play_until early "ui wait PanelLecture colour $blue" "$work/lesson/lesson.xml"
# shellcheck disable=SC2086
colour "$work/early.png" $pages $blue 0.9
[ -z "$(find "$work/lesson" -name '.lecture-*')" ] || { echo "the packed copy was left behind"; exit 1; }

# A packed courseware: the page has turned, the video plays beside it.
"$lecture" pack "$work/lesson/lesson.xml" "$work/lesson/lesson.kcw"
play_until late "$turned" "$work/lesson/lesson.kcw"
# shellcheck disable=SC2086
colour "$work/late.png" $pages $blue 0.9
# shellcheck disable=SC2086
colour "$work/late.png" $video_area $red 0.9

# Every Play shows the lecture full screen: the page covers the screen, the video sits in a box at
# its bottom left corner.
play_until full "$turned" "$work/lesson/lesson.kcw" --show-mode 1
read -r width height < <(python3 -c "
import struct; d = open('$work/full.png', 'rb').read(24); print(*struct.unpack('>II', d[16:24]))")
box=$((width / 5))
# shellcheck disable=SC2086
colour "$work/full.png" $((width / 2)) 40 $((width - 20)) $((height / 2)) $blue 0.9
# shellcheck disable=SC2086
colour "$work/full.png" 20 $((height - box + 10)) $((box - 10)) $((height - 60)) $red 0.9

# On demand from an HTTP server: the media lie beside the courseware.
mkfifo "$work/server.out"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/lesson" >"$work/server.out" 2>/dev/null &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
# Its first line names the port it took.
read -r line <"$work/server.out"
port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' <<<"$line")
[ -n "$port" ] || { echo "no HTTP server: $line"; exit 1; }
play_until http "$turned" "http://127.0.0.1:$port/lesson.kcw"
# shellcheck disable=SC2086
colour "$work/http.png" $video_area $red 0.9
# shellcheck disable=SC2086
colour "$work/http.png" $pages $blue 0.9
echo "play: all good ($work)"
