#!/usr/bin/env bash
# lecture receive in a private network namespace: frames sent to the group come out as lines
# and files; --frames ends the run. Skipped where network namespaces are not permitted.
set -euo pipefail
lecture=$1 src=$2 work=$3/receive
rm -rf "$work" && mkdir -p "$work"
if ! unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo' 2>/dev/null; then
  echo "receive: skipped (private network namespaces are not permitted here)"
  exit 0
fi

cat >"$work/send.py" <<'PY'
import socket, sys, zlib
frames = [bytes(range(256)) * 400, b"", b"tail frame"]   # 102400 bytes in two datagrams, then two one-packet frames
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
with open(sys.argv[1], "w") as expected:
    for ident, frame in enumerate(frames, 1):
        parts = [frame[i:i + 60000] for i in range(0, len(frame), 60000)] or [b""]
        for index, part in enumerate(parts):
            s.sendto(b"%010d %010d %010d" % (len(parts), index, ident) + part, ("239.255.30.1", 46200))
        expected.write("%d\t%d\t%08x\n" % (ident, len(frame), zlib.crc32(frame)))
    # Frames beyond --frames are not printed.
    s.sendto(b"0000000001 0000000000 0000000099extra", ("239.255.30.1", 46200))
PY

cat >"$work/run.sh" <<'SH'
set -eu
lecture=$1 work=$2
. "$3/tests/apps/lib/receiver.sh"
private_network_up
start_receiver "$lecture" "$work" "$work/out.txt" 239.255.30.1:46200 --frames 3 --out "$work/frames"
python3 "$work/send.py" "$work/expected.txt"
wait "$receiver"
SH
unshare -n sh "$work/run.sh" "$lecture" "$work" "$src"

diff -u "$work/expected.txt" "$work/out.txt"
grep -q "receive buffer [0-9]* bytes granted" "$work/receive-err.txt"
[ "$(ls "$work/frames" | tr '\n' ' ')" = "frame-000001.bin frame-000002.bin frame-000003.bin " ]
python3 -c "import sys; assert open(sys.argv[1],'rb').read() == bytes(range(256)) * 400" "$work/frames/frame-000001.bin"
[ ! -s "$work/frames/frame-000002.bin" ]

status=0
"$lecture" receive 239.255.30.1 2>/dev/null || status=$?
[ "$status" -eq 2 ]
status=0
"$lecture" receive 239.255.30.1:46200 --frames 0 2>/dev/null || status=$?
[ "$status" -eq 2 ]
status=0
"$lecture" receive 10.0.0.1:46200 2>"$work/bad-group.txt" || status=$?
[ "$status" -eq 1 ] && grep -q "not an IPv4 multicast group" "$work/bad-group.txt"
echo "receive: ok"
