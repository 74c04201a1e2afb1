#!/usr/bin/env bash
# lecture play with the display's own pointer (XTest through xdotool): a click on an entry of the
# index list seeks the lecture to that entry, as a person's click does. The lecture is paused
# first, so only the click moves it.
# display: x11 private
set -euo pipefail
lecture=$1 src=$2 work=$3/pointer_index
media=$(realpath "$3/../../test-media")
rm -rf "$work" && mkdir -p "$work/lesson"
export LECTURE_DOCUMENTS_DIR=$work/docs
. "$src/tests/apps/support/pointer.sh"

cp "$media/colour.mkv" "$media/green.html" "$media/blue.html" "$work/lesson/"
cat >"$work/lesson/lesson.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kelcourseware ver="2.0" id="pointer-index">
  <content>
    <stream name="video"><resources><resource time="00:00:00.000" type="asf" url="colour.mkv"/></resources></stream>
    <stream name="lecture"><resources>
      <resource time="00:00:00.000" type="html" url="green.html"/>
      <resource time="00:00:12.000" type="html" url="blue.html"/>
    </resources></stream>
    <stream name="mark"><resources>
      <resource time="00:00:00.000" type="string" url="Opening"/>
      <resource time="00:00:05.000" type="string" url="Refraction"/>
      <resource time="00:00:07.000" type="string" url="Summary"/>
    </resources></stream>
  </content>
</kelcourseware>
XML
"$lecture" pack "$work/lesson/lesson.xml" "$work/lesson/lesson.kcw"

cat >"$work/index.txt" <<'SCRIPT'
key Space
ui read TransportEntry
ui where MarkList 2
ui wait TransportEntry picture
Position
ui read TransportEntry
SCRIPT
pointer_start "$work/play.out" "$lecture" play "$work/lesson/lesson.kcw" --from-start --script "$work/index.txt"
place "MarkList[2]" 1
xdotool mousemove --sync --window "$window" "$cx" "$cy" click 1
place TransportEntry 1
pointer_end

said() { sed -n "s/^$1 = //p" "$work/play.out" | sed -n "${2:-1}p" | tr -d '"'; }
[ "$(said TransportEntry 1)" = Opening ] || { echo "paused in the entry $(said TransportEntry 1), not Opening"; exit 1; }
[ "$(said TransportEntry 2)" = Summary ] && [ "$(said Position)" = 12000 ] || {
  echo "the click on Summary went to $(said Position) ms, entry $(said TransportEntry 2)"
  pointer_said
  exit 1
}
echo "pointer_index: ok ($work)"
