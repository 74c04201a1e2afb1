#!/usr/bin/env bash
# display: x11 wayland
# Gaps longer than what the channel keeps (lecture cast --http --keep 10 at 5 frames a second):
# 1. lecture serve stopped for 20 s: the status strip says "N s behind" during the gap and "live"
#    again once the server is back (the time it took is printed);
# 2. a caching proxy that hands out a live index long stale: the viewer comes to "live" all the
#    same, asking for the increments that are gone only a few times.
set -euo pipefail
lecture=$1 src=$2 kit=$3/lecture_testkit work=$3/cast_outage
rm -rf "$work" && mkdir -p "$work/pictures" "$work/site/live"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export LECTURE_REGISTRY=$work/registry.reg
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
ms() { date +%s%3N; }
newest() {
  find "$work/site/live/resource/screen" -name 'inc*.dat' 2>/dev/null | sed -n 's|.*/inc\([0-9]*\)\.dat$|\1|p' | sort -n | tail -1
}
# until_line FILE PATTERN: waits (60 s at most) until a line of FILE matches PATTERN.
until_line() {
  for _ in $(seq 1200); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
  echo "no line $2 in $1:"
  cat "$1"
  exit 1
}

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
serve() {
  "$lecture" serve "$work/site" --port "$port" >"$work/serve.txt" 2>>"$work/requests.txt" &
  server=$!
  pids+=("$server")
  until_line "$work/serve.txt" http
}
serve
"$kit" numbers "$work/pictures" 50
# A video beside the screen, so that the status strip above it shows.
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i color=c=0x00FF00:size=160x120:rate=10 -t 300 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$work/site/green.mkv"
"$lecture" cast --http "$work/site/live" --pictures "$work/pictures" --fps 5 --frames 100000 --keep 10 \
  2>"$work/cast.txt" &
pids+=("$!")
for _ in $(seq 600); do [ -n "$(newest)" ] && break; sleep 0.1; done
configure() {
  cat >"$work/site/$1" <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="$2green.mkv" kept=""
  screen="$2live/screen.xml"/></living>
XML
}

# 1. The server stopped for 20 s.
configure outage.xml "http://127.0.0.1:$port/"
cat >"$work/outage.txt" <<SCRIPT
ui wait LabelProgress "live"
wait file "$work/stopped"
ui wait LabelProgress "s behind"
wait file "$work/back"
ui wait LabelProgress "live"
SCRIPT
"$lecture" watch --config "http://127.0.0.1:$port/outage.xml" --mode 2 --script "$work/outage.txt" \
  >"$work/outage.out" 2>"$work/outage.err" &
watch=$!
pids+=("$watch")
until_line "$work/outage.out" '^LabelProgress = "live'
kill "$server"
wait "$server" 2>/dev/null || true
stopped=$(ms)
touch "$work/stopped"
until_line "$work/outage.out" '^LabelProgress = "[0-9]* s behind'
while [ $(($(ms) - stopped)) -lt 20000 ]; do sleep 0.2; done  # the outage lasts 20 s
serve
back=$(ms)
touch "$work/back"
wait "$watch" || { cat "$work/outage.out" "$work/outage.err"; exit 1; }
[ "$(grep -c '^LabelProgress = "live' "$work/outage.out")" = 2 ] || { cat "$work/outage.out"; exit 1; }
# The line of the last wait is printed as it is met; the file shows it a moment later at most.
echo "behind during the outage: $(grep -o '[0-9]* s behind' "$work/outage.out" | head -1);" \
  "live again $(($(stat -c %.3Y "$work/outage.out" | tr -d .) - back)) ms after the server's return"

# 2. A proxy that caches the live index for good, warmed while the cast was at $first.
python3 "$src/tests/apps/support/stale_proxy.py" "$port" "$work/proxy.port" 2>"$work/proxy.log" &
pids+=("$!")
for _ in $(seq 200); do [ -s "$work/proxy.port" ] && break; sleep 0.05; done
proxy=http://127.0.0.1:$(cat "$work/proxy.port")/
first=$(newest)
python3 -c "import urllib.request, sys; urllib.request.urlopen(sys.argv[1]).read()" "${proxy}live/screen.xml"
# Until everything that index names is gone.
for _ in $(seq 1200); do [ "$(newest)" -gt $((first + 30)) ] && break; sleep 0.05; done
configure stale.xml "$proxy"
: >"$work/requests.txt"
cat >"$work/stale.txt" <<'SCRIPT'
ui wait LabelProgress "live"
SCRIPT
"$lecture" watch --config "${proxy}stale.xml" --mode 2 --script "$work/stale.txt" \
  >"$work/stale.out" 2>"$work/stale.err" || { cat "$work/stale.out" "$work/stale.err"; exit 1; }
missing=$(grep -c 'inc[0-9]*\.dat 404' "$work/requests.txt" || true)
echo "stale index (increment $first, cast at $(newest)): live; $missing requests for increments gone"
[ "$missing" -le 10 ] || { echo "the viewer asked $missing times for increments that were gone"; exit 1; }
echo "cast_outage: ok"
