# Sourced by the black-box tests that watch a live broadcast: the teacher's side, a test picture
# sent as a stamped screen frame over multicast five times a second, and the configuration document
# that names it. Multicast never leaves a private network namespace.

# Whether private network namespaces may be made here.
broadcast_permitted() {
  unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo' 2>/dev/null
}

# broadcast_prepare SRC WORK: WORK/screen.jpg (640 x 480), WORK/LivingBr.xml and WORK/send.py.
broadcast_prepare() {
  local src=$1 work=$2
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
}

# broadcast_run WORK SECONDS SCRIPT [ARGS...]: in a new private network namespace, sends the screen
# while `bash SCRIPT ARGS...` runs (SECONDS at the most); the status is the script's.
broadcast_run() {
  local work=$1 seconds=$2
  shift 2
  unshare -n bash -c '
    set -eu
    ip link set lo up
    ip route add 224.0.0.0/4 dev lo
    python3 "$1/send.py" "$1/screen.jpg" "$2" &
    sender=$!
    shift 2
    status=0
    bash "$@" || status=$?
    kill "$sender" 2>/dev/null || true
    wait "$sender" || true
    exit "$status"' broadcast "$work" "$seconds" "$@"
}
