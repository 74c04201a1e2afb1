#!/usr/bin/env python3
"""How much of a region of a PNG shows a colour, for the black-box tests' screenshots.

    pngcolour.py FILE X0 Y0 X1 Y1 R G B [MIN]

Counts the pixels of the rectangle [X0, X1) x [Y0, Y1) whose channels each lie within 40 of
(R, G, B), prints their share and exits 1 when it is below MIN (default 0.5). Reads 8-bit RGB and
RGBA PNGs without interlacing, as Qt writes them, with nothing but zlib.
"""
import struct
import sys
import zlib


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
        raise SystemExit(f"{path}: only 8-bit RGB/RGBA without interlacing is read here")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def main():
    if len(sys.argv) not in (9, 10):
        raise SystemExit(__doc__)
    path = sys.argv[1]
    x0, y0, x1, y1, r, g, b = (int(v) for v in sys.argv[2:9])
    least = float(sys.argv[9]) if len(sys.argv) == 10 else 0.5
    width, height, bpp, rows = read_png(path)
    x1, y1 = min(x1, width), min(y1, height)
    total = hits = 0
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            px = row[x * bpp:x * bpp + 3]
            total += 1
            hits += abs(px[0] - r) <= 40 and abs(px[1] - g) <= 40 and abs(px[2] - b) <= 40
    share = hits / total if total else 0.0
    print(f"{path} [{x0},{y0})-[{x1},{y1}) rgb({r},{g},{b}): {share:.2f}")
    sys.exit(0 if share >= least else 1)


main()
