#!/usr/bin/env python3
"""What a person sees in a screenshot, for the black-box tests: the mean colour of a rectangle of an
8-bit PNG as the programs save it (grey, RGB or RGBA, not interlaced), checked against a description.

    png.py FILE size              prints "W H"
    png.py FILE X Y W H           prints the mean "R G B" of the rectangle
    png.py FILE < CHECKS          checks lines "X Y W H LOOK WHAT..."; exits 1 naming each WHAT
                                  that does not look so

LOOK is one of: greywhite, blue, dark, navy, white, varied (three colours or more: a picture), status
(the blue of the status strip), darker-than:R+G+B.
"""
import struct
import sys
import zlib


def read(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        sys.exit(f"{path}: only 8-bit grey, RGB and RGBA PNGs without interlacing are read")
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    low7 = int.from_bytes(b"\x7f" * stride, "big")
    high = int.from_bytes(b"\x80" * stride, "big")
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 2:
            # Up, the common case, as one addition of whole rows without carries between bytes.
            x, y = int.from_bytes(line, "big"), int.from_bytes(previous, "big")
            line = bytearray((((x & low7) + (y & low7)) ^ ((x ^ y) & high)).to_bytes(stride, "big"))
        elif kind:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 255
                elif kind == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                else:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def pixels(image, x, y, w, h):
    width, height, channels, rows = image
    if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > width or y + h > height:
        sys.exit(f"rectangle {x},{y} {w}x{h} is outside the {width}x{height} picture")
    for row in rows[y:y + h]:
        for i in range(x, x + w):
            p = row[i * channels:(i + 1) * channels]
            yield (p[0], p[0], p[0]) if channels < 3 else tuple(p[:3])


def looks(look, mean, colours):
    r, g, b = mean
    if look == "greywhite":
        return min(mean) >= 200 and max(mean) - min(mean) <= 16
    if look == "blue":
        return b > r + 50 and b > g + 25
    if look == "status":
        return abs(r - 110) < 30 and abs(g - 160) < 30 and abs(b - 227) < 30
    if look == "dark":
        return r + g + b < 150
    if look == "navy":
        return r < 40 and g < 40 and 90 < b < 170
    if look == "white":
        return min(mean) >= 245
    if look == "varied":
        return len(colours) >= 3
    if look.startswith("darker-than:"):
        return r + g + b < int(look.split(":", 1)[1])
    sys.exit(f"unknown look {look}")


def mean_of(seen):
    return tuple(round(sum(p[i] for p in seen) / len(seen)) for i in range(3))


def check(path, image, line):
    x, y, w, h, look, *what = line.split()
    seen = list(pixels(image, int(x), int(y), int(w), int(h)))
    mean = mean_of(seen)
    # Colours that fill at least 5% of the rectangle.
    counts = {}
    for p in seen:
        counts[p] = counts.get(p, 0) + 1
    colours = [c for c, n in counts.items() if n * 20 >= len(seen)]
    if looks(look, mean, colours):
        return True
    what = " ".join(what) or f"{x},{y} {w}x{h}"
    print(f"{path}: {what} does not look {look} (mean {mean[0]} {mean[1]} {mean[2]})", file=sys.stderr)
    return False


def main(args):
    image = read(args[0])
    if args[1:] == ["size"]:
        print(image[0], image[1])
        return 0
    if len(args) == 5:
        print(*mean_of(list(pixels(image, *(int(v) for v in args[1:5])))))
        return 0
    lines = [line for line in sys.stdin.read().splitlines() if line.strip() and not line.startswith("#")]
    ok = [check(args[0], image, line) for line in lines]
    return 0 if all(ok) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
