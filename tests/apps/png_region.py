#!/usr/bin/env python3
"""How much of a rectangle of a screenshot shows a colour, for the black-box tests.

    png_region.py FILE X0 Y0 X1 Y1 R G B [MIN_FRACTION]

Prints the fraction of the pixels in [X0, X1) x [Y0, Y1) whose channels each lie within 48 of
(R, G, B). With MIN_FRACTION it exits 1 (saying so) when the fraction is smaller. Reads the 8-bit
RGB and RGBA pictures the programs save, with nothing but zlib.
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


def main():
    path = sys.argv[1]
    x0, y0, x1, y1, r, g, b = (int(v) for v in sys.argv[2:9])
    minimum = float(sys.argv[9]) if len(sys.argv) > 9 else None
    width, height, channels, rows = read_png(path)
    x1, y1 = min(x1, width), min(y1, height)
    total = hits = 0
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            i = x * channels
            total += 1
            if abs(row[i] - r) <= TOLERANCE and abs(row[i + 1] - g) <= TOLERANCE and abs(row[i + 2] - b) <= TOLERANCE:
                hits += 1
    fraction = hits / total if total else 0.0
    print(f"{fraction:.3f}")
    if minimum is not None and fraction < minimum:
        print(f"{path}: only {fraction:.3f} of ({x0},{y0})-({x1},{y1}) shows ({r},{g},{b}); "
              f"{minimum} expected", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
