#!/usr/bin/env python3
"""The ratio table of a benchmark run: for each piece of work, the component's CPU time, the
same work done directly on the engine below it, and their ratio.

Benchmarks pair by name: the component side is named Component/<work> or <Side><Work> with
Side Store or Engine (BM_ prefix allowed), the direct side Direct/<work> or Direct<Work> or
Xapian<Work>. Where a work has a Component row and an Engine row as well (the full-text
methods over the engine calls they make), both pairs are printed. With repetitions, the
median is taken, and beside it each side's lowest and highest repetition: the machine's speed
drifts, so a figure is its spread, not its best run.

A work run at several sizes (its name ends in /<rows>) gets a row in a second table: how many
times its cost grew from the smallest size to the largest, on each side. A keyed call stays
near 1 however large the table grows; a call that reads the whole table grows with it."""
import json
import re
import sys
from pathlib import Path

COMPONENT = ("Component",)
ENGINE = ("Store", "Engine")
DIRECT = ("Direct", "Xapian")
TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def side_and_work(name):
    name = re.sub(r"^BM_", "", name)
    for side, words in (("component", COMPONENT), ("engine", ENGINE), ("direct", DIRECT)):
        for word in words:
            if name.startswith(word + "/"):
                return side, name[len(word) + 1:]
            if name.startswith(word) and len(name) > len(word) and name[len(word)].isupper():
                return side, name[len(word):]
    return None, name


def runs(path):
    """(CPU, wall, lowest CPU, highest CPU) time in microseconds per benchmark run name: the
    medians when there are, and the spread of the single repetitions' CPU times."""
    data = json.loads(Path(path).read_text())
    plain, medians, spread = {}, {}, {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        # Complexity rows (BigO, RMS) carry coefficients, not times.
        if "cpu_time" not in b or "real_time" not in b:
            continue
        run = re.sub(r"/iterations:\d+", "", b.get("run_name", b["name"]))
        unit = TO_US[b.get("time_unit", "ns")]
        times = (b["cpu_time"] * unit, b["real_time"] * unit)
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[run] = times
        else:
            plain.setdefault(run, times)
            spread.setdefault(run, []).append(times[0])
    plain.update(medians)
    return {run: t + (min(spread.get(run, t[:1])), max(spread.get(run, t[:1]))) for run, t in plain.items()}


def show(us):
    if us is None:
        return "—"
    if us >= 1e6:
        return f"{us / 1e6:.2f} s"
    if us >= 1e3:
        return f"{us / 1e3:.2f} ms"
    return f"{us:.2f} µs" if us < 10 else f"{us:.1f} µs"


def show_spread(t):
    return "—" if t is None else f"{show(t[2])} – {show(t[3])}"


def pair_row(label, c, d):
    """The medians and their ratio, then each side's lowest and highest repetition and the
    ratios those allow (repetitions are interleaved, not paired)."""
    both = c is not None and d is not None
    return (label, show(c and c[0]), show(d and d[0]),
            f"{c[0] / d[0]:.2f}" if both else "—", f"{c[1] / d[1]:.2f}" if both else "—",
            show_spread(c), show_spread(d), f"{c[2] / d[3]:.2f} – {c[3] / d[2]:.2f}" if both else "—")


def growth_rows(program, pairs):
    """Per work run at several sizes: the cost at the smallest and largest size and the growth."""
    sizes = {}
    for work, sides in pairs.items():
        m = re.match(r"^(.*)/(\d+)$", work)
        # A row count; a smaller number is an argument of another kind (a word number).
        if m and int(m.group(2)) >= 1000:
            sizes.setdefault(m.group(1), {})[int(m.group(2))] = sides
    out = []
    for base, by_size in sorted(sizes.items()):
        if len(by_size) < 2:
            continue
        small, large = min(by_size), max(by_size)
        cells = [f"{program}: {base}", f"{small:,} → {large:,}"]
        for side in ("component", "direct"):
            a, b = by_size[small].get(side), by_size[large].get(side)
            if a is None and side == "component":
                a, b = by_size[small].get("engine"), by_size[large].get("engine")
            if a is None or b is None:
                cells += ["—", "—"]
            else:
                cells += [f"{show(a[0])} → {show(b[0])}", f"{b[0] / a[0]:.2f}"]
        out.append(tuple(cells))
    return out


def main(paths):
    rows = []
    growth = []
    for path in paths:
        program = Path(path).stem.removeprefix("bench_")
        pairs = {}
        for run, times in runs(path).items():
            side, work = side_and_work(run)
            pairs.setdefault(work, {})[side or "component"] = times
        growth += growth_rows(program, pairs)
        # Interleaved repetitions leave the runs in random order: the table goes by name.
        for work, sides in sorted(pairs.items()):
            c, e, d = sides.get("component"), sides.get("engine"), sides.get("direct")
            if c is not None and e is not None:
                rows.append(pair_row(f"{program}: {work} (component / engine)", c, e))
                if d is not None:
                    rows.append(pair_row(f"{program}: {work}", e, d))
            else:
                rows.append(pair_row(f"{program}: {work}", c if c is not None else e, d))
    if not rows:
        print("no benchmark results")
        return 1
    print()
    print("| work (CPU time; the median when repeated) | component | direct | ratio | wall-time ratio "
          "| component lowest – highest | direct lowest – highest | ratio range |")
    print("|---|---|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    if growth:
        print()
        print("| work at two sizes (CPU time) | rows | component | growth | direct | growth |")
        print("|---|---|---|---|---|---|")
        for row in growth:
            print("| " + " | ".join(row) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
