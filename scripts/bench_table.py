"""Prints the table of scripts/bench from the JSON files of Google Benchmark programs.

Of the repetitions of a benchmark the fastest (real time) counts, with its counters. A benchmark
whose label says "floor=NAME" or "peer=NAME" is held against the benchmark of that name (or whose
name starts with NAME and a "/") in the same program: the ratio is its time over the other's.
"""
import json
import os
import re
import sys

STANDARD = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
    "bytes_per_second", "items_per_second", "label", "error_occurred", "error_message",
    "aggregate_name", "aggregate_unit",
}
TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def fastest_runs(path):
    """The fastest run of each benchmark; None when the program ended before its JSON was whole."""
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return None
    best = {}
    order = []
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            best.setdefault(name, b)
            if name not in order:
                order.append(name)
            continue
        scale = TO_US[b.get("time_unit", "ns")]
        b["real_us"] = b["real_time"] * scale
        b["cpu_us"] = b["cpu_time"] * scale
        if name not in best or best[name].get("error_occurred") or b["real_us"] < best[name]["real_us"]:
            best[name] = b
        if name not in order:
            order.append(name)
    return [best[n] for n in order]


def Short(name):
    """The name without the run settings Google Benchmark appends to it."""
    return re.sub(r"/(iterations:\d+|min_time:[\d.]+|repeats:\d+|manual_time|real_time)", "", name)


def Beside(name, other):
    """other, with the leading parts it shares with name shown as "..."."""
    a, b = name.split("/"), other.split("/")
    common = 0
    while common < min(len(a), len(b)) - 1 and a[common] == b[common]:
        common += 1
    return "/".join(["..."] + b[common:]) if common else other


def find(runs, name):
    for r in runs:
        n = r.get("run_name", r["name"])
        if n == name or n.startswith(name + "/"):
            return r
    return None


def duration(us):
    if us is None:
        return "-"
    if us >= 1e6:
        return "%.2f s" % (us / 1e6)
    if us >= 1e3:
        return "%.2f ms" % (us / 1e3)
    if us >= 1:
        return "%.2f us" % us
    return "%.1f ns" % (us * 1e3)


def number(v):
    if abs(v) >= 1e6:
        return "%.3g" % v
    if abs(v) >= 100 or v == int(v):
        return "%.0f" % v
    return "%.3g" % v


def main(paths):
    rows = [("program", "benchmark", "real", "cpu", "held against", "its real", "its cpu", "ratio real",
             "ratio cpu", "counters")]
    for path in paths:
        program = os.path.basename(path)[: -len(".json")]
        runs = fastest_runs(path)
        if runs is None:
            rows.append((program, "-", "failed", "", "", "", "", "", "", "its output is not whole"))
            continue
        for r in runs:
            name = r.get("run_name", r["name"])
            short = Short(name)
            if r.get("error_occurred"):
                rows.append((program, short, "failed", "", "", "", "", "", "", r.get("error_message", "")))
                continue
            manual = "manual_time" in name  # its cpu time is only the calling thread's
            label = r.get("label", "")
            against = other = None
            for kind in ("floor=", "peer="):
                if label.startswith(kind):
                    against = kind[:-1] + " " + Beside(short, label[len(kind):])
                    other = find(runs, label[len(kind):])
            counters = " ".join("%s=%s" % (k, number(v)) for k, v in r.items()
                                if k not in STANDARD and k not in ("real_us", "cpu_us")
                                and isinstance(v, (int, float)))
            real, cpu = r["real_us"], None if manual else r["cpu_us"]
            if other is not None and not other.get("error_occurred"):
                oreal, ocpu = other["real_us"], None if "manual_time" in other["name"] else other["cpu_us"]
                rreal = "%.2f" % (real / oreal) if oreal else "-"
                rcpu = "%.2f" % (cpu / ocpu) if cpu and ocpu else "-"
                rows.append((program, short, duration(real), duration(cpu), against, duration(oreal),
                             duration(ocpu), rreal, rcpu, counters))
            else:
                rows.append((program, short, duration(real), duration(cpu), against or "-", "-", "-", "-", "-",
                             counters))
    widths = [max(len(str(row[i])) for row in rows) for i in range(len(rows[0]) - 1)]
    for i, row in enumerate(rows):
        print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)) + "  " + str(row[-1]))
        if i == 0:
            print("  ".join("-" * w for w in widths) + "  " + "-" * 8)


if __name__ == "__main__":
    main(sys.argv[1:])
