#!/usr/bin/env python3
"""How much of a rectangle of a screenshot shows a colour, for the black-box tests.

    pngcolour.py FILE X0 Y0 X1 Y1 R G B [MIN]

Counts the pixels of [X0, X1) x [Y0, Y1) whose channels each lie within 40 of (R, G, B), prints
their share and exits 1 when it is below MIN (default 0.5).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngcheck  # noqa: E402


def main():
    if len(sys.argv) not in (9, 10):
        sys.exit(__doc__)
    path = sys.argv[1]
    x0, y0, x1, y1, r, g, b = (int(v) for v in sys.argv[2:9])
    least = float(sys.argv[9]) if len(sys.argv) == 10 else 0.5
    width, height, rows = pngcheck.load(path)
    x1, y1 = min(x1, width), min(y1, height)
    seen = [p for row in rows[y0:y1] for p in row[x0:x1]]
    hits = sum(abs(p[0] - r) <= 40 and abs(p[1] - g) <= 40 and abs(p[2] - b) <= 40 for p in seen)
    share = hits / len(seen) if seen else 0.0
    print(f"{path} [{x0},{y0})-[{x1},{y1}) rgb({r},{g},{b}): {share:.2f}")
    sys.exit(0 if share >= least else 1)


main()
