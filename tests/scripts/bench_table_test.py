#!/usr/bin/env python3
"""bench_table.py on a run that holds what Google Benchmark writes: plain runs, repetition
aggregates and the complexity rows (BigO, RMS) that have coefficients instead of times."""
import json
import subprocess
import sys
import tempfile
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "bench_table.py"


def run(name, cpu, real, **extra):
    return {"name": name, "run_name": extra.pop("run_name", name), "run_type": "iteration",
            "cpu_time": cpu, "real_time": real, "time_unit": "us", **extra}


def median(name, cpu, real):
    return {**run(name + "_median", cpu, real, run_name=name), "run_type": "aggregate",
            "aggregate_name": "median"}


LOOKUP = [
    run("BM_Component/Lookup", 30.0, 31.0), run("BM_Direct/Lookup", 20.0, 20.0),
    run("BM_Component/Lookup", 45.0, 45.0), run("BM_Direct/Lookup", 22.0, 22.0),
    run("BM_Component/Lookup", 40.0, 40.0), run("BM_Direct/Lookup", 18.0, 18.0),
    median("BM_Component/Lookup", 40.0, 40.0), median("BM_Direct/Lookup", 20.0, 20.0),
    run("StoreAdd", 112.0, 303.0), run("DirectAdd", 112.0, 333.0),
]
# The full-text methods over the engine calls they make, the engine over Xapian: both pairs.
FULLTEXT = [
    run("BM_ComponentDocumentLines", 12.0, 12.0), run("BM_EngineDocumentLines", 10.0, 10.0),
    run("BM_XapianDocumentLines", 8.0, 8.0),
    run("BM_ComponentSearch", 30.0, 30.0), run("BM_EngineSearch", 20.0, 20.0),
]
DEPTH = [
    run("Translate/10", 100.0, 100.0), run("Translate/1000", 10000.0, 10000.0),
    {"name": "Translate_BigO", "run_name": "Translate", "run_type": "aggregate",
     "aggregate_name": "BigO", "cpu_coefficient": 10.0, "real_coefficient": 10.0,
     "big_o": "N", "time_unit": "us"},
    {"name": "Translate_RMS", "run_name": "Translate", "run_type": "aggregate",
     "aggregate_name": "RMS", "rms": 0.02},
]


def main():
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for name, rows in (("bench_lookup", LOOKUP), ("bench_fulltext", FULLTEXT), ("bench_sql_depth", DEPTH)):
            path = Path(tmp) / f"{name}.json"
            path.write_text(json.dumps({"context": {}, "benchmarks": rows}))
            paths.append(str(path))
        out = subprocess.run([sys.executable, str(SCRIPT), *paths], capture_output=True, text=True)
    expected = [
        # The median, not the first run; the repetitions' spread beside it.
        "| lookup: Lookup | 40.0 µs | 20.0 µs | 2.00 | 2.00 | 30.0 µs – 45.0 µs | 18.0 µs – 22.0 µs | 1.36 – 2.50 |",
        "| lookup: Add | 112.0 µs | 112.0 µs | 1.00 | 0.91 | 112.0 µs – 112.0 µs | 112.0 µs – 112.0 µs | 1.00 – 1.00 |",
        "| fulltext: DocumentLines (component / engine) | 12.0 µs | 10.0 µs | 1.20 | 1.20 "
        "| 12.0 µs – 12.0 µs | 10.0 µs – 10.0 µs | 1.20 – 1.20 |",
        "| fulltext: DocumentLines | 10.0 µs | 8.00 µs | 1.25 | 1.25 | 10.0 µs – 10.0 µs | 8.00 µs – 8.00 µs | 1.25 – 1.25 |",
        "| fulltext: Search (component / engine) | 30.0 µs | 20.0 µs | 1.50 | 1.50 "
        "| 30.0 µs – 30.0 µs | 20.0 µs – 20.0 µs | 1.50 – 1.50 |",
        "| sql_depth: Translate/10 | 100.0 µs | — | — | — | 100.0 µs – 100.0 µs | — | — |",
        "| sql_depth: Translate/1000 | 10.00 ms | — | — | — | 10.00 ms – 10.00 ms | — | — |",
    ]
    lines = out.stdout.splitlines()
    failures = [f"missing row: {row}" for row in expected if row not in lines]
    if out.returncode != 0:
        failures.append(f"exit {out.returncode}: {out.stderr}")
    if any("Translate |" in line or "BigO" in line or "RMS" in line for line in lines):
        failures.append("a complexity row reached the table")
    for f in failures:
        print(f)
    if failures:
        print(out.stdout)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
