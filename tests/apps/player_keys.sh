#!/usr/bin/env bash
# lecture play and lecture watch driven from the keyboard by --script, as a person sees it: the
# keys pause, jump, step through the index, change speed, sound and full screen whatever has the
# focus, except while a text field is typed in; the transport bar shows it. lecture play comes back
# next time where it was closed, unless --from-start, or unless that was near the end.
# display: x11 wayland
set -euo pipefail
# The captions as the controls write them, which an unset locale shows.
export LC_ALL=C.UTF-8
lecture=$1 src=$2 work=$3/player_keys
media=$(realpath "$3/../../test-media")
rm -rf "$work" && mkdir -p "$work/lesson"
export LECTURE_DOCUMENTS_DIR=$work/docs

fail() {
  echo "$*" >&2
  exit 1
}
# value NAME FILE [N]: the Nth (from 1) value a script printed for NAME ("NAME = value").
value() { sed -n "s/^$1 = //p" "$2" | sed -n "${3:-1}p" | tr -d '"'; }
# expect WHAT ACTUAL EXPECTED
expect() { [ "$2" = "$3" ] || fail "$1: $2, expected $3"; }
# within WHAT ACTUAL LOW HIGH
within() { [ "$2" -ge "$3" ] && [ "$2" -le "$4" ] || fail "$1: $2, expected $3 to $4"; }
# png_size FILE: "WIDTH HEIGHT"
png_size() { python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print(*struct.unpack('>II', d[16:24]))" "$1"; }
# play NAME [ARGS...]: runs the script NAME.txt against the lesson; its output in NAME.out.
play() {
  local name=$1
  shift
  "$lecture" play "$work/lesson/lesson.kcw" --script "$work/$name.txt" "$@" >"$work/$name.out" 2>"$work/$name.err" ||
    { cat "$work/$name.err" "$work/$name.out" >&2; fail "play $name failed"; }
}

# A 45 s lecture: a 20 s video beside pages that turn at 3 s and 45 s, index entries at 0, 3 and
# 40 s (each time counts from the one before).
cp "$media/colour.mkv" "$media/green.html" "$media/blue.html" "$work/lesson/"
cat >"$work/lesson/lesson.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kelcourseware ver="2.0" id="player-keys">
  <content>
    <stream name="video"><resources><resource time="00:00:00.000" type="asf" url="colour.mkv"/></resources></stream>
    <stream name="lecture"><resources>
      <resource time="00:00:00.000" type="html" url="green.html"/>
      <resource time="00:00:03.000" type="html" url="blue.html"/>
      <resource time="00:00:42.000" type="html" url="green.html"/>
    </resources></stream>
    <stream name="mark"><resources>
      <resource time="00:00:00.000" type="string" url="Opening"/>
      <resource time="00:00:03.000" type="string" url="Refraction"/>
      <resource time="00:00:37.000" type="string" url="Summary"/>
    </resources></stream>
  </content>
</kelcourseware>
XML
"$lecture" pack "$work/lesson/lesson.xml" "$work/lesson/lesson.kcw"

# 1. The keys, paused where exact positions can be read.
cat >"$work/keys.txt" <<'SCRIPT'
ui read TransportLength
key Space
ui read TransportPlay
Position
wait 1000
Position
key Right
Position
ui read TransportElapsed
key Left
Position
key PageDown
Position
ui read TransportEntry
key PageDown
Position
key PageUp
Position
key Home
Position
key Down
ui read TransportVolume
key M
ui read TransportMute
key M
ui read TransportMute
key ]
key BracketRight
key ]
key ]
key ]
ui read TransportSpeed
ui read TransportStatus
key [
ui read TransportSpeed
SCRIPT
play keys --from-start
out=$work/keys.out
expect "the lecture's length" "$(value TransportLength "$out")" "0:45"
expect "after Space the button offers" "$(value TransportPlay "$out")" "Play"
paused=$(value Position "$out" 1)
expect "a second later, paused" "$(value Position "$out" 2)" "$paused"
expect "Right" "$(value Position "$out" 3)" $((paused + 5000))
expect "the bar's time after Right" "$(value TransportElapsed "$out")" \
  "$(python3 -c "import sys; s=int(sys.argv[1])//1000; print(f'{s//60}:{s%60:02d}')" $((paused + 5000)))"
expect "Left" "$(value Position "$out" 4)" "$paused"
expect "Page Down" "$(value Position "$out" 5)" 3000
expect "the bar's index entry" "$(value TransportEntry "$out")" "Refraction"
expect "Page Down again" "$(value Position "$out" 6)" 40000
expect "Page Up at an entry's start goes to the one before" "$(value Position "$out" 7)" 3000
expect "Home" "$(value Position "$out" 8)" 0
expect "Down" "$(value TransportVolume "$out")" 90
expect "M" "$(value TransportMute "$out" 1)" "Sound on"
expect "M again" "$(value TransportMute "$out" 2)" "Sound off"
expect "] four times and once more (2x is the fastest)" "$(value TransportSpeed "$out" 1)" "2×"
expect "[" "$(value TransportSpeed "$out" 2)" "1.75×"
expect "the bar says why ] did nothing" "$(value TransportStatus "$out")" "speed: 2x is the fastest"

# 2. The clock at 2x: two seconds of waiting move the lecture on by four (at least 3.8; the wait
#    itself may last longer, never shorter).
cat >"$work/speed.txt" <<'SCRIPT'
key ]
key ]
key ]
key ]
Position
wait 2000
Position
SCRIPT
play speed --from-start
before=$(value Position "$work/speed.out" 1) after=$(value Position "$work/speed.out" 2)
[ $((after - before)) -ge 3800 ] || fail "at 2x, 2 s moved the lecture by $((after - before)) ms"

# 3. Keys go to the viewer whatever has the focus (the index list takes Space for itself), but
#    not to a text field being typed in (the note), and F shows the window full screen, Esc
#    leaves it.
cat >"$work/focus.txt" <<SCRIPT
key Space
ui read TransportPlay
ui click "记事本"
ui type RichEditNote "a b"
key Space
key M
ui click suiButtonSaveNote
ui read RichEditNote
ui read TransportPlay
ui read TransportMute
ui click "索引"
ui click MarkList 0
key Space
ui read TransportPlay
key F
# The window manager takes the window full screen, and gives it back, in its own time, often
# before a line could start watching for it: the window is given that time.
wait 2000
screenshot $work/full.png
key Escape
wait 2000
screenshot $work/normal.png
SCRIPT
play focus --from-start
out=$work/focus.out
expect "paused by Space" "$(value TransportPlay "$out" 1)" "Play"
expect "the note typed into" "$(value 'RichEditNote\[0\]' "$out")" "a b m"
expect "Space in the note" "$(value TransportPlay "$out" 2)" "Play"
expect "M in the note" "$(value TransportMute "$out")" "Sound off"
expect "Space with the index list focused" "$(value TransportPlay "$out" 3)" "Pause"
read -r full_w full_h < <(png_size "$work/full.png")
read -r normal_w normal_h < <(png_size "$work/normal.png")
[ "$full_w" -ne "$normal_w" ] || [ "$full_h" -ne "$normal_h" ] ||
  fail "F did not change the window: ${full_w}x$full_h, and ${normal_w}x$normal_h after Esc"

# 4. Resume: stopped at 10 s, the next run starts there; --from-start starts at the beginning;
#    stopped in the last 10 s, the next run starts at the beginning too.
userdata=$work/docs/Brannok/Kalvora/player-keys.xml
printf 'key Space\nPosition = 10000\nPosition\n' >"$work/stop10.txt"
printf 'key Space\nPosition = 38000\n' >"$work/stop38.txt"
# Where the lecture is, and where its video is (its own bar's time, "0:11 / 0:20"), once it plays.
printf 'wait 1000\nPosition\nui read Time\n' >"$work/where.txt"
video_seconds() { value Time "$work/where.out" | awk -F'[: /]+' '{ print $1 * 60 + $2 }'; }
play stop10 --from-start
expect "stopped at" "$(value Position "$work/stop10.out")" 10000
grep -q '<lecture_resume time="00:00:10.000" */>' "$userdata" || fail "no place kept: $(cat "$userdata")"
grep -q 'a b m' "$userdata" || fail "the note was lost beside the place: $(cat "$userdata")"
play where
within "the next run" "$(value Position "$work/where.out")" 10000 14000
within "the next run's video" "$(video_seconds)" 10 14
play where --from-start
within "a run --from-start" "$(value Position "$work/where.out")" 0 4000
within "the video of a run --from-start" "$(video_seconds)" 0 4
play stop38
play where
within "the run after one stopped near the end" "$(value Position "$work/where.out")" 0 4000

# 5. lecture watch on demand: its own status and time show what the keys did.
mkdir -p "$work/ondemand"
cp "$media/red.jpg" "$media/yellow.jpg" "$work/ondemand/"
cat >"$work/ondemand/index.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<index>
  <item caption="Opening" n="" time="0" location="red.jpg" m="" type="SCR"/>
  <item caption="Main part" n="" time="6000" location="yellow.jpg" m="" type="SCR"/>
</index>
XML
cat >"$work/watch.txt" <<SCRIPT
wait 1500
ui read LabelProgress
key Right
wait 600
ui read LabelProgress
key Space
wait 300
ui read LabelStatus
key Home
key Space
wait 600
ui read LabelStatus
ui read LabelProgress
key PageDown
wait 600
ui read LabelProgress
key F
# The window manager takes the window full screen, and gives it back, in its own time, often
# before a line could start watching for it: the window is given that time.
wait 2000
screenshot $work/watch-full.png
key Escape
wait 2000
screenshot $work/watch-normal.png
SCRIPT
XDG_CONFIG_HOME=$work/config "$lecture" watch --media "$media/green.mkv" --index "$work/ondemand/index.xml" \
  --script "$work/watch.txt" >"$work/watch.out" 2>"$work/watch.err" || { cat "$work/watch.err" >&2; fail "watch failed"; }
# seconds N: the Nth time the viewer showed ("00:00:07 / 00:00:10"), in whole seconds.
seconds() { value LabelProgress "$work/watch.out" "$1" | awk -F'[: /]+' '{ print $1 * 3600 + $2 * 60 + $3 }'; }
first=$(seconds 1)
[ "$(seconds 2)" -ge $((first + 5)) ] || fail "watch: Right moved from ${first} s to $(seconds 2) s"
expect "watch: Space" "$(value LabelStatus "$work/watch.out" 1)" "pause..."
expect "watch: Space again" "$(value LabelStatus "$work/watch.out" 2)" "playing..."
within "watch: Home" "$(seconds 3)" 0 4
within "watch: Page Down to the entry of 6 s" "$(seconds 4)" 6 10
[ "$(png_size "$work/watch-full.png")" != "$(png_size "$work/watch-normal.png")" ] ||
  fail "watch: F did not change the window"

# 6. Opening from a server that is slow to answer: the bar says so, with a running indicator, while
#    the window stays alive; the timed run then ends the wait (exit 1: nothing was played).
mkfifo "$work/silent.port"
python3 "$src/tests/apps/support/silent_server.py" >"$work/silent.port" &
silent=$!
trap 'kill $silent 2>/dev/null || true' EXIT
read -r port <"$work/silent.port"
status=0
"$lecture" play "http://127.0.0.1:$port/lesson.kcw" --seconds 2 --screenshot "$work/opening.png" \
  >/dev/null 2>"$work/opening.err" || status=$?
expect "a lecture never served" "$status" 1
grep -q "^lecture play: cannot play http://127.0.0.1:$port/lesson.kcw" "$work/opening.err" || fail "$(cat "$work/opening.err")"
read -r width height < <(png_size "$work/opening.png")
# The bar's busy colour (its indicator and text) on the right of its lower row.
python3 "$src/tests/apps/pngcolour.py" "$work/opening.png" $((width / 2)) $((height - 28)) "$width" "$height" \
  240 198 116 0.01 >/dev/null || fail "no busy indication in the bar while opening"
echo "player_keys: all good ($work)"
