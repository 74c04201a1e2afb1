#!/usr/bin/env bash
# lecture cast --http with lecture serve and lecture watch --config, all on loopback: the viewer
# starts while the channel holds a red picture, follows the blue one cast after it, and shows it.
# display: x11 wayland
set -euo pipefail
lecture=$1 kit=$3/lecture_testkit work=$3/cast_http
rm -rf "$work" && mkdir -p "$work/red" "$work/blue" "$work/live"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

"$kit" fill "$work/red/red.jpg" 320 240 DC1E1E
"$kit" fill "$work/blue/blue.jpg" 320 240 1E28D2

# The channel before anyone watches: one red picture.
"$lecture" cast --http "$work/live" --pictures "$work/red" --frames 1 2>"$work/cast1.txt"
grep -q "to $work/live/screen.xml (from increment 0)" "$work/cast1.txt" || { cat "$work/cast1.txt"; exit 1; }

"$lecture" serve "$work/live" --port 0 >"$work/serve.txt" 2>"$work/requests.txt" &
server=$!
pids+=("$server")
for _ in $(seq 100); do grep -q http "$work/serve.txt" && break; sleep 0.05; done
url=$(grep -o 'http://[^ ]*' "$work/serve.txt")
cat >"$work/live/LivingBr.xml" <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="none.wmv" kept="" screen="${url}screen.xml"/></living>
XML

"$lecture" watch --config "${url}LivingBr.xml" --mode 1 --stretch --seconds 7 \
  --screenshot "$work/watch.png" 2>"$work/watch-err.txt" &
viewer=$!
pids+=("$viewer")
# Once the viewer has fetched the red picture, the teacher casts the blue one.
for _ in $(seq 200); do grep -q "^GET /resource/screen/0.jpg 200" "$work/requests.txt" && break; sleep 0.05; done
grep -q "^GET /resource/screen/0.jpg 200" "$work/requests.txt" || { echo "the viewer never fetched the red picture"; exit 1; }
"$lecture" cast --http "$work/live" --pictures "$work/blue" --frames 1 2>"$work/cast2.txt"
grep -q "(from increment 1)" "$work/cast2.txt"
wait "$viewer"
kill -TERM "$server"
wait "$server"

grep -q "^GET /screen.xml 200" "$work/requests.txt"
grep -q "^GET /resource/screen/inc1.dat 200" "$work/requests.txt"
grep -q "^GET /resource/screen/1.jpg 200" "$work/requests.txt" ||
  { echo "the viewer did not follow the new picture:"; cat "$work/requests.txt"; exit 1; }
blue=$("$kit" share "$work/watch.png" 1E28D2)
red=$("$kit" share "$work/watch.png" DC1E1E)
python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > 0.4 and float(sys.argv[2]) < 0.01 else 1)" "$blue" "$red" ||
  { echo "cast_http: blue $blue, red $red in $work/watch.png"; exit 1; }
echo "cast_http: ok, screenshot $work/watch.png"
