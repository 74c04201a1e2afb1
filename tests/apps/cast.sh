#!/usr/bin/env bash
# lecture cast to a multicast group, inside a private network namespace: every frame lecture receive
# gets is a stamp and one of the cast pictures byte for byte, in the folder's order, and the viewer
# in screen-only mode shows the cast picture. Wrong arguments and failures are refused outside.
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 kit=$3/lecture_testkit work=$3/cast
rm -rf "$work" && mkdir -p "$work/pictures" "$work/quadrants" "$work/empty"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Wrong usage is 2.
. "$src/tests/apps/support/usage.sh"
expect_usage_errors "$lecture" cast "" "239.1.2.3:5000" "239.1.2.3:5000 --screen --pictures $work" \
  "239.1.2.3 --screen" \
  "239.1.2.3:0 --screen" "--http $work 239.1.2.3:5000 --screen" "--http $work --screen --ttl 2" \
  "239.1.2.3:5000 --screen --keep 3" "239.1.2.3:5000 --screen --fps 0" "239.1.2.3:5000 --screen --fps nan" \
  "239.1.2.3:5000 --screen --frames 0" "239.1.2.3:5000 --screen --ttl 256" "239.1.2.3:5000 --screen --packet 0" \
  "239.1.2.3:5000 --screen --packet 65476" "239.1.2.3:5000 --screen --clock -1" "239.1.2.3:5000 --screen --what"
# What cannot be done is 1, with a message.
echo "not a picture" >"$work/empty/notes.txt"
while IFS='|' read -r args message; do
  status=0
  # shellcheck disable=SC2086
  "$lecture" cast $args 2>"$work/err.txt" >/dev/null || status=$?
  [ "$status" = 1 ] && grep -q "$message" "$work/err.txt" ||
    { echo "cast $args: exit $status, $(cat "$work/err.txt")"; exit 1; }
done <<CASES
10.0.0.1:5000 --pictures $work/empty|not an IPv4 multicast group
239.1.2.3:5000 --pictures $work/empty|no JPEG file in
239.1.2.3:5000 --pictures $work/none|cannot read the folder
CASES

# Three different pictures; the cast sends them in name order, cycling.
"$kit" quadrants "$work/pictures/1.jpg" 640 480
"$kit" quadrants "$work/pictures/2.jpg" 320 240
"$kit" quadrants "$work/pictures/3.jpg" 1024 768
cp "$work/pictures/1.jpg" "$work/quadrants/screen.jpg"

if ! unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo' 2>/dev/null; then
  echo "cast: multicast skipped (private network namespaces are not permitted here)"
  exit 0
fi

cat >"$work/LivingBr.xml" <<'XML'
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="none.wmv" kept="" screen="239.255.30.9:46209"/></living>
XML

cat >"$work/run.sh" <<'SH'
set -eu
lecture=$1 work=$2
. "$3/tests/apps/lib/receiver.sh"
private_network_up
start_receiver "$lecture" "$work" "$work/received.txt" 239.255.30.9:46209 --frames 5 --out "$work/frames"
"$lecture" cast 239.255.30.9:46209 --pictures "$work/pictures" --fps 10 --frames 7 --clock 754000 2>"$work/cast-err.txt"
wait "$receiver"

# The viewer in screen-only mode while the teacher casts until stopped.
"$lecture" cast 239.255.30.9:46209 --pictures "$work/quadrants" --fps 4 2>"$work/cast2-err.txt" &
caster=$!
"$lecture" watch --config "$work/LivingBr.xml" --mode 1 --stretch --seconds 3 --screenshot "$work/watch.png"
kill -TERM "$caster"
wait "$caster"
SH
unshare -n sh "$work/run.sh" "$lecture" "$work" "$src"

python3 - "$work" <<'PY'
import os, struct, sys
work = sys.argv[1]
pictures = [open(f"{work}/pictures/{n}.jpg", "rb").read() for n in (1, 2, 3)]
frames = sorted(os.listdir(f"{work}/frames"))
assert len(frames) == 5, frames
stamps = []
for i, name in enumerate(frames):
    data = open(f"{work}/frames/{name}", "rb").read()
    stamps.append(struct.unpack("<I", data[:4])[0])
    assert data[4:] == pictures[i % 3], f"frame {i + 1} is not picture {i % 3 + 1} byte for byte"
assert 754000 <= stamps[0] < 754000 + 100, stamps
assert all(b > a for a, b in zip(stamps, stamps[1:])), stamps
print("cast: frame stamps", stamps)
PY
grep -q "7 frames, .* sent" "$work/cast-err.txt" || { cat "$work/cast-err.txt"; exit 1; }
grep -q "3 pictures of .* to 239.255.30.9:46209 (TTL 1, 1400-byte packets), 10 frames/s" "$work/cast-err.txt"
# Stopped by SIGTERM: a clean end, with its status lines.
grep -q "frames/s, .*/s$" "$work/cast2-err.txt" || { cat "$work/cast2-err.txt"; exit 1; }

# What a student sees: the whole screen area holds the cast picture's four colours.
for colour in DC1E1E 1EC828 1E28D2 F0E628; do
  share=$("$kit" share "$work/watch.png" "$colour")
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > 0.08 else 1)" "$share" ||
    { echo "cast: the viewer shows too little of $colour ($share): $work/watch.png"; exit 1; }
done
echo "cast: ok, screenshot $work/watch.png"
