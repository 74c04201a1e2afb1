#!/usr/bin/env bash
# lecture watch: wrong arguments are refused; a live broadcast whose screen comes over multicast is
# shown and captured headless inside a private network namespace (skipped where not permitted).
set -euo pipefail
lecture=$1 src=$2 work=$3/watch
rm -rf "$work" && mkdir -p "$work"

for bad in "" "--config a.xml --media m" "--media m" "--config a.xml --seconds x" "--config a.xml --screenshot s.png"; do
  set +e
  # shellcheck disable=SC2086
  "$lecture" watch $bad >/dev/null 2>&1
  status=$?
  set -e
  [ "$status" = 2 ] || { echo "watch $bad: exit $status, expected 2"; exit 1; }
done

if ! unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo' 2>/dev/null; then
  echo "watch: broadcast skipped (private network namespaces are not permitted here)"
  exit 0
fi

# The teacher's screen: a test picture, sent as a stamped frame over and over.
if ! ffmpeg -loglevel error -f lavfi -i testsrc=size=640x480 -frames:v 1 "$work/screen.jpg" 2>/dev/null; then
  cp "$src/tests/apps/picture/plain.jpg" "$work/screen.jpg"
fi
cat >"$work/LivingBr.xml" <<'XML'
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="none.wmv" kept="" screen="239.255.30.7:46207"/></living>
XML
cat >"$work/send.py" <<'PY'
import socket, struct, sys, time
jpeg = open(sys.argv[1], "rb").read()
frame = struct.pack("<I", 1000) + jpeg
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
end = time.time() + float(sys.argv[2])
ident = 1
while time.time() < end:
    parts = [frame[i:i + 60000] for i in range(0, len(frame), 60000)]
    for index, part in enumerate(parts):
        s.sendto(b"%010d %010d %010d" % (len(parts), index, ident) + part, ("239.255.30.7", 46207))
    ident += 1
    time.sleep(0.2)
PY
cat >"$work/run.sh" <<'SH'
set -eu
lecture=$1 work=$2
ip link set lo up
ip route add 224.0.0.0/4 dev lo
python3 "$work/send.py" "$work/screen.jpg" 6 &
QT_QPA_PLATFORM=offscreen "$lecture" watch --config "$work/LivingBr.xml" --mode 1 --seconds 3 --screenshot "$work/watch.png"
wait
SH
unshare -n sh "$work/run.sh" "$lecture" "$work"
[ -s "$work/watch.png" ] || { echo "no screenshot"; exit 1; }
echo "watch: screenshot $work/watch.png"
