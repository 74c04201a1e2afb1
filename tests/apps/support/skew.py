#!/usr/bin/env python3
"""The skew between the teacher's video and screen as a viewer showed them, from screenshots.

    skew.py STAMPS READINGS [MEDIAN_BOUND_MS WORST_BOUND_MS]

STAMPS has a line "SLIDE STAMP_MS" for each picture the teacher sent (its number and the lecture
time it went up at); READINGS a line "SHOT SLIDE FRAME" for each screenshot, in the order taken (the
slide number the screen showed and the camera frame the video showed, frame N being lecture time
N × 40 ms; "none" where one was not read).

At each change of slide between two screenshots taken close together, the screen turned while the
video went from the first shot's frame to the second's: the middle of that span less the slide's
stamp is one figure of the skew (positive: the screen came late behind the video; give or take half
the span and half a frame). Every screenshot on its own gives a bound: a slide shown before the
video reached its stamp, or after the video passed the next one's, is off by at least that much.

The screenshots before the viewer had the lecture's time (the newest slide shown, seconds ahead of
the video) are left out. Prints the figures and "skew_median_ms=... skew_p99_ms=..." (p99 of the magnitudes, nearest rank);
exits 1 when the median's magnitude is above MEDIAN_BOUND_MS, a screenshot is off by more than
WORST_BOUND_MS, or fewer than 5 changes were seen.
"""
import math
import sys

FRAME_MS = 40
# Two screenshots further apart than this in video time tell too little about the moment between.
MAX_SPAN_MS = 400


def read_stamps(path):
    stamps = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2 and parts[0] != "none":
                stamps[int(parts[0])] = int(parts[1])
    return stamps


def read_readings(path):
    shots = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and "none" not in parts[1:]:
                shots.append((parts[0], int(parts[1]), int(parts[2]) * FRAME_MS + FRAME_MS // 2))
            else:
                shots.append(None)
    return shots


def percentile(values, share):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def main(args):
    if len(args) not in (2, 4):
        sys.exit(__doc__)
    stamps = read_stamps(args[0])
    shots = read_readings(args[1])
    # Until the first "TIME" command comes with the video the viewer has no lecture time and shows
    # the newest picture: those first screenshots, a slide seconds ahead of the video, are left out.
    early = 0
    while early < len(shots) and (not shots[early] or stamps.get(shots[early][1], 0) > shots[early][2] + 1000):
        early += 1
    if early:
        print(f"{early} screenshots before the viewer had the lecture's time left out")
    shots = shots[early:]
    median_bound = float(args[2]) if len(args) == 4 else math.inf
    worst_bound = float(args[3]) if len(args) == 4 else math.inf

    changes = []
    for a, b in zip(shots, shots[1:]):
        if not a or not b or b[1] != a[1] + 1 or b[1] not in stamps:
            continue
        span = b[2] - a[2]
        if 0 <= span <= MAX_SPAN_MS:
            changes.append((a[2] + b[2]) / 2 - stamps[b[1]])

    worst, worst_shot = 0, None
    for shot in filter(None, shots):
        name, slide, video = shot
        if slide not in stamps:
            continue
        off = 0
        if video < stamps[slide]:
            off = video - stamps[slide]
        elif slide + 1 in stamps and video >= stamps[slide + 1]:
            off = video - stamps[slide + 1]
        if abs(off) > abs(worst):
            worst, worst_shot = off, name

    read = sum(1 for s in shots if s)
    print(f"{len(shots)} screenshots, {read} with both the slide and the video read, {len(changes)} changes of slide")
    if worst_shot:
        print(f"the screenshot furthest off: {worst_shot}, {worst:+.0f} ms")
    if len(changes) < 5:
        print("too few changes of slide were seen to measure the skew")
        return 1
    median = percentile(changes, 0.5)
    p99 = percentile([abs(c) for c in changes], 0.99)
    print(f"skew at each change (ms): {' '.join(f'{c:+.0f}' for c in changes)}")
    print(f"skew_median_ms={median:.0f} skew_p99_ms={p99:.0f}")
    if abs(median) > median_bound or abs(worst) > worst_bound:
        print(f"the skew is beyond the bounds ({median_bound:.0f} ms median, {worst_bound:.0f} ms any screenshot)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
