#!/usr/bin/env bash
# lecture cast --screen on a virtual X display (Xvfb) that shows a known picture: the frames it
# writes, and those lecture receive gets over multicast inside a private network namespace, decode
# (as the viewer decodes them) to that picture.
set -euo pipefail
lecture=$1 src=$2 kit=$3/lecture_testkit work=$3/cast_screen
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
command -v Xvfb >/dev/null || { echo "cast_screen: Xvfb is missing (scripts/setup-deps installs it)"; exit 1; }
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display.txt" 2>"$work/xvfb.txt" &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/display.txt" ] && break; sleep 0.05; done
[ -s "$work/display.txt" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.txt"; exit 1; }
export DISPLAY=:$(cat "$work/display.txt")
unset QT_QPA_PLATFORM

"$kit" quadrants "$work/known.png" 640 480
"$kit" show "$work/known.png" >"$work/show.txt" 2>/dev/null &
pids+=($!)
for _ in $(seq 200); do grep -q shown "$work/show.txt" && break; sleep 0.05; done
grep -q "shown 640x480" "$work/show.txt" || { echo "the known picture was not shown"; exit 1; }

# Decodes a JPEG as the viewer does and checks the colour in the middle of each quadrant.
check_picture() {
  "$lecture" picture "$1" "$1.png" >/dev/null
  "$kit" pixel "$1.png" 160 120 480 120 160 360 480 360 >"$1.txt"
  python3 - "$1.txt" <<'PY' || { echo "cast_screen: $1 is not the picture on the screen: $(cat "$1.txt")"; return 1; }
import sys
want = ["DC1E1E", "1EC828", "1E28D2", "F0E628"]
got = open(sys.argv[1]).read().split()
ok = len(got) == 4 and all(abs(a - b) <= 24 for g, w in zip(got, want) for a, b in zip(bytes.fromhex(g), bytes.fromhex(w)))
sys.exit(0 if ok else 1)
PY
}

"$lecture" cast --http "$work/live" --screen --frames 2 --fps 5 2>"$work/cast.txt"
grep -q "the screen (640x480)" "$work/cast.txt" || { cat "$work/cast.txt"; exit 1; }
check_picture "$work/live/resource/screen/1.jpg"

if ! unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo' 2>/dev/null; then
  echo "cast_screen: multicast skipped (private network namespaces are not permitted here)"
  echo "cast_screen: ok"
  exit 0
fi
cat >"$work/run.sh" <<'SH'
set -eu
lecture=$1 work=$2
. "$3/tests/apps/lib/receiver.sh"
private_network_up
start_receiver "$lecture" "$work" /dev/null 239.255.30.11:46211 --frames 2 --out "$work/frames"
"$lecture" cast 239.255.30.11:46211 --screen --frames 3 --fps 5 2>"$work/cast-multicast.txt"
wait "$receiver"
SH
unshare -n sh "$work/run.sh" "$lecture" "$work" "$src"
for frame in "$work"/frames/*.bin; do
  tail -c +5 "$frame" >"${frame%.bin}.jpg"
  check_picture "${frame%.bin}.jpg"
done
[ "$(ls "$work"/frames/*.jpg | wc -l)" = 2 ]
echo "cast_screen: ok"
