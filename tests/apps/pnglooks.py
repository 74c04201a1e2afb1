#!/usr/bin/env python3
"""What a person sees in parts of a screenshot, for the black-box tests: the mean colour of a
rectangle, checked against a description.

    pnglooks.py FILE X Y W H      prints the mean "R G B" of the rectangle
    pnglooks.py FILE < CHECKS     checks lines "X Y W H LOOK WHAT..."; exits 1 naming each WHAT
                                  that does not look so

LOOK is one of: greywhite, blue, dark, navy, white, status (the blue of the viewer's status strip),
varied (three colours or more, each on a twentieth of the rectangle: a picture), darker-than:SUM
(the mean's R + G + B below SUM), colour:R,G,B (the mean within 48 of that colour in each channel:
a picture or a video of one known colour).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngcheck  # noqa: E402


def pixels(picture, x, y, w, h):
    width, height, rows = picture
    if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > width or y + h > height:
        sys.exit(f"rectangle {x},{y} {w}x{h} is outside the {width}x{height} picture")
    return [p for row in rows[y:y + h] for p in row[x:x + w]]


def mean_of(seen):
    return tuple(round(sum(p[i] for p in seen) / len(seen)) for i in range(3))


def looks(look, seen):
    r, g, b = mean = mean_of(seen)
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
        counts = {}
        for p in seen:
            counts[p] = counts.get(p, 0) + 1
        return sum(1 for n in counts.values() if n * 20 >= len(seen)) >= 3
    if look.startswith("colour:"):
        want = [int(v) for v in look.split(":", 1)[1].split(",")]
        return all(abs(m - w) <= 48 for m, w in zip(mean, want))
    if look.startswith("darker-than:"):
        return r + g + b < int(look.split(":", 1)[1])
    sys.exit(f"unknown look {look}")


def main(args):
    picture = pngcheck.load(args[0])
    if len(args) == 5:
        print(*mean_of(pixels(picture, *(int(v) for v in args[1:5]))))
        return 0
    ok = True
    for line in sys.stdin.read().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        x, y, w, h, look, *what = line.split()
        seen = pixels(picture, int(x), int(y), int(w), int(h))
        if not looks(look, seen):
            m = mean_of(seen)
            name = " ".join(what) or f"{x},{y} {w}x{h}"
            print(f"{args[0]}: {name} does not look {look} (mean {m[0]} {m[1]} {m[2]})", file=sys.stderr)
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
