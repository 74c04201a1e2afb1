#!/usr/bin/env python3
"""How much of rectangles of a screenshot shows a colour, for the black-box tests.

    png_region.py FILE X0 Y0 X1 Y1 R G B MIN_FRACTION [X0 Y0 X1 Y1 R G B MIN_FRACTION ...]

For each group, prints the fraction of the pixels in [X0, X1) x [Y0, Y1) whose channels each lie
within 48 of (R, G, B), and exits 1 (saying which) when a fraction is below its MIN_FRACTION. Reads
the 8-bit RGB and RGBA pictures the programs save, with nothing but zlib.
"""
import struct
import sys
import zlib

TOLERANCE = 48


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA pictures without interlacing are read")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def fraction(rows, width, height, channels, x0, y0, x1, y1, r, g, b):
    x1, y1 = min(x1, width), min(y1, height)
    total = hits = 0
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            i = x * channels
            total += 1
            if abs(row[i] - r) <= TOLERANCE and abs(row[i + 1] - g) <= TOLERANCE and abs(row[i + 2] - b) <= TOLERANCE:
                hits += 1
    return hits / total if total else 0.0


def main():
    path, groups = sys.argv[1], sys.argv[2:]
    if not groups or len(groups) % 8:
        raise SystemExit(__doc__)
    width, height, channels, rows = read_png(path)
    failed = False
    for at in range(0, len(groups), 8):
        x0, y0, x1, y1, r, g, b = (int(v) for v in groups[at:at + 7])
        minimum = float(groups[at + 7])
        got = fraction(rows, width, height, channels, x0, y0, x1, y1, r, g, b)
        print(f"{got:.3f}")
        if got < minimum:
            print(f"{path}: only {got:.3f} of ({x0},{y0})-({x1},{y1}) shows ({r},{g},{b}); "
                  f"{minimum} expected", file=sys.stderr)
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
