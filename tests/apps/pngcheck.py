"""Reads the PNG screenshots of the black-box tests with nothing but the standard library, and
answers what a person would look for in them: where a surface of one colour lies, and whether
text (dark pixels) is drawn inside a part of it."""
import struct
import zlib


def load(path):
    """(width, height, rows), rows[y][x] being an (r, g, b) tuple; 8-bit RGB or RGBA only."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is no PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(path + ": only 8-bit RGB or RGBA pictures are read")
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous, i = [], bytearray(stride), 0
    low7, high = int.from_bytes(b"\x7f" * stride, "big"), int.from_bytes(b"\x80" * stride, "big")
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        if kind == 2:
            # "Up", the most common filter, as one addition of whole rows without carries between
            # bytes: several times faster than byte by byte.
            u, v = int.from_bytes(line, "big"), int.from_bytes(previous, "big")
            line = bytearray((((u & low7) + (v & low7)) ^ ((u ^ v) & high)).to_bytes(stride, "big"))
        for x in range(stride if kind in (1, 3, 4) else 0):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return width, height, rows


def surface(rows, colour, least=100):
    """(left, top, right, bottom) of the tallest band of rows each holding at least least pixels
    of exactly colour: a widget's background, even where the same colour shows elsewhere in small
    pieces. None when there is no such band."""
    best, start = None, None
    for y in range(len(rows) + 1):
        full = y < len(rows) and sum(1 for p in rows[y] if p == colour) >= least
        if full and start is None:
            start = y
        if not full and start is not None:
            if best is None or y - start > best[1] - best[0]:
                best = (start, y)
            start = None
    if best is None:
        return None
    xs = [x for y in range(*best) for x, p in enumerate(rows[y]) if p == colour]
    return min(xs), best[0], max(xs), best[1] - 1


def ink(rows, left, top, right, bottom):
    """How many dark pixels (text) lie in the rectangle, edges included."""
    return sum(1 for y in range(top, bottom + 1) for x in range(left, right + 1) if sum(rows[y][x]) < 300)
