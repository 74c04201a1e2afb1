#!/usr/bin/env bash
# display: x11 wayland
# lecture cast --http at 20 frames a second behind lecture serve: the viewer fetches every increment
# as it comes, stays within a second of the newest, and its status strip says "live". A configuration
# whose address tells neither where its media nor its screen is gives one line and exit 1.
set -euo pipefail
lecture=$1 kit=$3/lecture_testkit work=$3/cast_live_status
media=$(realpath "$3/../../test-media")
rm -rf "$work" && mkdir -p "$work/pictures" "$work/live"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config LECTURE_REGISTRY=$work/registry.reg
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

for colour in DC1E1E 1E28D2 1EC83C; do "$kit" fill "$work/pictures/$colour.jpg" 320 240 "$colour"; done
cp "$media/green.mkv" "$work/live/"
"$lecture" cast --http "$work/live" --pictures "$work/pictures" --frames 1 2>"$work/cast0.txt"

"$lecture" serve "$work/live" --port 0 >"$work/serve.txt" 2>"$work/requests.txt" &
pids+=("$!")
for _ in $(seq 100); do grep -q http "$work/serve.txt" && break; sleep 0.05; done
url=$(grep -o 'http://[^ ]*' "$work/serve.txt")
cat >"$work/live/LivingBr.xml" <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="${url}green.mkv" kept=""
  screen="${url}screen.xml"/></living>
XML

# Twenty frames a second for longer than the viewer watches.
"$lecture" cast --http "$work/live" --pictures "$work/pictures" --fps 20 --frames 600 2>"$work/cast.txt" &
cast=$!
pids+=("$cast")
for _ in $(seq 200); do [ -e "$work/live/resource/screen/inc20.dat" ] && break; sleep 0.05; done

cat >"$work/status.txt" <<'SCRIPT'
wait 6000
ui read LabelProgress
wait 2000
ui read LabelProgress
SCRIPT
"$lecture" watch --config "${url}LivingBr.xml" --mode 2 --script "$work/status.txt" \
  >"$work/watch.out" 2>"$work/watch.err" || { cat "$work/watch.out" "$work/watch.err"; exit 1; }
newest=$(find "$work/live/resource/screen" -name 'inc*.dat' | sed -n 's|.*/inc\([0-9]*\)\.dat$|\1|p' | sort -n | tail -1)
kill "$cast" 2>/dev/null || true

[ "$(grep -c '^LabelProgress = "live' "$work/watch.out")" = 2 ] ||
  { echo "the status strip did not say live:"; cat "$work/watch.out"; exit 1; }
# The viewer fetched the increments one after another up to within a second of the newest cast.
fetched=$(sed -n 's|^GET /resource/screen/inc\([0-9]*\)\.dat 200.*|\1|p' "$work/requests.txt" | sort -nu)
first=$(head -1 <<<"$fetched") last=$(tail -1 <<<"$fetched") count=$(wc -l <<<"$fetched")
[ $((newest - last)) -le 20 ] || { echo "viewer at increment $last, cast at $newest"; exit 1; }
[ "$count" -ge $(((last - first) * 9 / 10)) ] ||
  { echo "the viewer fetched $count of the increments $first to $last"; exit 1; }

# A configuration under an address that is neither "...xml" nor ".asp": one line, exit 1.
cp "$work/live/LivingBr.xml" "$work/living.conf"
status=0
"$lecture" watch --config "$work/living.conf" --mode 1 --seconds 20 >"$work/conf.out" 2>"$work/conf.err" ||
  status=$?
[ "$status" = 1 ] || { echo "living.conf: exit $status"; cat "$work/conf.err"; exit 1; }
if [ "$(grep -c '^lecture watch' "$work/conf.err")" != 1 ] || ! grep -q 'must end in "xml"' "$work/conf.err"; then
  echo "living.conf:"
  cat "$work/conf.err"
  exit 1
fi
echo "cast_live_status: ok, viewer fetched increments $first to $last of $newest"
