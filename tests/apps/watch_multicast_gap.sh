#!/usr/bin/env bash
# display: x11 wayland
# A multicast screen channel that goes silent: inside a private network namespace the cast's
# datagrams are sent where no viewer listens for 5 s (the group routed to an unconnected link). The
# viewer's status strip says how far behind it is and how many frames were lost, and is live again
# with the next whole frame once the datagrams come back, showing the cast picture.
set -euo pipefail
lecture=$1 src=$2 kit=$3/lecture_testkit work=$3/watch_multicast_gap
rm -rf "$work" && mkdir -p "$work/pictures"
work=$(cd "$work" && pwd)
export XDG_CONFIG_HOME=$work/config LECTURE_REGISTRY=$work/registry.reg

if ! unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo' 2>/dev/null; then
  echo "watch_multicast_gap: skipped (private network namespaces are not permitted here)"
  exit 0
fi
"$kit" fill "$work/pictures/red.jpg" 320 240 DC1E1E
# The status strip shows beside the teacher's video.
media=$(realpath "$3/../../test-media")
cat >"$work/LivingBr.xml" <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="$media/green.mkv" kept=""
  screen="239.255.30.11:46211"/></living>
XML
# The viewer: live, then behind while nothing comes, then live again with the cast's picture.
cat >"$work/script.txt" <<'SCRIPT'
ui wait LabelProgress "live"
ui wait LabelProgress "behind"
ui wait LabelProgress "live, "
ui read LabelProgress
ui wait DBufPaintBoxScreen colour 220 30 30
SCRIPT

cat >"$work/run.sh" <<'SH'
set -eu
lecture=$1 work=$2
. "$3/tests/apps/lib/receiver.sh"
private_network_up
# Where the datagrams go during the gap: a link whose other end nobody reads.
ip link add gap0 type veth peer name gap1
ip link set gap0 up
ip link set gap1 up
now_ms() { date +%s%3N; }

"$lecture" cast 239.255.30.11:46211 --pictures "$work/pictures" --fps 10 2>"$work/cast.txt" &
caster=$! viewer= reader=
trap 'kill $caster $viewer $reader 2>/dev/null || true' EXIT
mkfifo "$work/watch.fifo"
"$lecture" watch --config "$work/LivingBr.xml" --mode 2 --script "$work/script.txt" \
  >"$work/watch.fifo" 2>"$work/watch.err" &
viewer=$!
# Each line the viewer prints, with the time it came.
while IFS= read -r line; do echo "$(now_ms) $line"; done <"$work/watch.fifo" >"$work/watch.out" &
reader=$!
until grep -q 'LabelProgress = "live' "$work/watch.out" 2>/dev/null; do
  kill -0 "$viewer" 2>/dev/null || { echo "the viewer ended before it was live"; cat "$work/watch.err"; exit 1; }
  sleep 0.1
done

ip route replace 224.0.0.0/4 dev gap0
# The scenario's gap, while the teacher goes on casting.
sleep 5
ip route replace 224.0.0.0/4 dev lo
now_ms >"$work/gap-end"
status=0
wait "$viewer" || status=$?
wait "$reader" || true
kill -TERM "$caster"
wait "$caster" || true
exit "$status"
SH
status=0
unshare -n sh "$work/run.sh" "$lecture" "$work" "$src" || status=$?
[ "$status" = 0 ] || { echo "viewer or namespace failed ($status):"; cat "$work/watch.out" "$work/watch.err"; exit 1; }

behind=$(grep -m1 'LabelProgress = ".* behind' "$work/watch.out" || true)
[ -n "$behind" ] || { echo "the status strip never said behind:"; cat "$work/watch.out"; exit 1; }
back=$(grep 'LabelProgress = "live, ' "$work/watch.out" | tail -1)
grep -q 'frames lost"' <<<"$back" || { echo "after the gap: $back"; exit 1; }
grep -q 'DBufPaintBoxScreen' "$work/watch.out" || { echo "the picture was not shown:"; cat "$work/watch.out"; exit 1; }
end=$(cat "$work/gap-end")
live_at=$(awk '{print $1}' <<<"$back")
echo "watch_multicast_gap: ok, ${behind#* } during the gap; ${back#* } $((live_at - end)) ms after it ended"
