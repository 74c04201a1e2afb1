#!/usr/bin/env bash
# lecture reassemble on generated datagram files: frames come out whole, in completion order,
# and malformed datagrams or files are reported, not fatal to what came before.
set -euo pipefail
lecture=$1 work=$3/reassemble
rm -rf "$work" && mkdir -p "$work"

# Writes the datagram file and, beside it, the lines lecture must print.
python3 - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]

def dgram(count, index, ident, payload=b"", header=None):
    h = header if header is not None else b"%010d %010d %010d" % (count, index, ident)
    return h + payload

frame_a = [bytes([i % 251]) * 1000 for i in range(3)]
frame_b = b"single packet frame"
frame_c = [b"x" * 10, b"", b"y" * 5]
datagrams = [
    dgram(3, 2, 7, frame_a[2]),
    dgram(1, 0, 9, frame_b),                 # completes first
    b"0000000001 0000000000 000000000",      # 31 bytes: dropped
    dgram(3, 0, 7, frame_a[0]),
    dgram(0, 0, 0, b"", header=b"00000x0001 0000000000 0000000011"),  # letter: dropped
    dgram(3, 0, 7, b"repeat"),               # repeat of packet 0: the first copy stays
    dgram(3, 0, 12, frame_c[0]),
    dgram(3, 1, 7, frame_a[1]),              # completes frame 7
    dgram(3, 1, 12, frame_c[1]),             # 32 bytes: an empty packet that counts
    dgram(3, 2, 12, frame_c[2]),
    dgram(2, 0, 13, b"never finished"),
]
with open(work + "/capture.bin", "wb") as f:
    for d in datagrams:
        f.write(struct.pack("<I", len(d)) + d)
frames = [frame_b, b"".join(frame_a), b"".join(frame_c)]
with open(work + "/expected.txt", "w") as f:
    for n, fr in enumerate(frames, 1):
        f.write("%d\t%d\t%08x\n" % (n, len(fr), zlib.crc32(fr)))
# The same file cut in the middle of the frame-7 completing datagram.
data = open(work + "/capture.bin", "rb").read()
cut = sum(4 + len(d) for d in datagrams[:7]) + 100
open(work + "/cut.bin", "wb").write(data[:cut])
open(work + "/huge.bin", "wb").write(struct.pack("<I", 65537) + b"\0" * 65537)
PY

"$lecture" reassemble "$work/capture.bin" >"$work/out.txt" 2>"$work/err.txt"
diff -u "$work/expected.txt" "$work/out.txt"
grep -q "11 datagrams, 2 rejected, 3 frames delivered" "$work/err.txt"

# A file cut short: what came before still comes out, then an error and status 1.
status=0
"$lecture" reassemble "$work/cut.bin" >"$work/cut-out.txt" 2>"$work/cut-err.txt" || status=$?
[ "$status" -eq 1 ]
head -1 "$work/expected.txt" | diff - "$work/cut-out.txt"
grep -q "datagram 8 at offset .* is cut short" "$work/cut-err.txt"

status=0
"$lecture" reassemble "$work/huge.bin" >/dev/null 2>"$work/huge-err.txt" || status=$?
[ "$status" -eq 1 ] && grep -q "claims 65537 bytes" "$work/huge-err.txt"

status=0
"$lecture" reassemble "$work/missing.bin" 2>"$work/missing-err.txt" || status=$?
[ "$status" -eq 1 ] && grep -q "cannot open" "$work/missing-err.txt"

status=0
"$lecture" reassemble "$work" 2>"$work/folder-err.txt" || status=$?
[ "$status" -eq 1 ] && grep -q "is a folder" "$work/folder-err.txt"

status=0
"$lecture" reassemble 2>/dev/null || status=$?
[ "$status" -eq 2 ]
echo "reassemble: ok"
