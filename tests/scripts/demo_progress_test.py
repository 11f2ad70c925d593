#!/usr/bin/env python3
"""The demo's build progress: each tenth's line is shown as it arrives, while the build still
runs, not when a reader's buffer fills or the pipe closes."""
import re
import select
import subprocess
import sys
from pathlib import Path

DEMO = Path(__file__).resolve().parents[2] / "scripts" / "demo"


def progress_function():
    text = DEMO.read_text()
    match = re.search(r"^progress\(\) \{\n.*?^\}\n", text, re.S | re.M)
    if not match:
        sys.exit("scripts/demo defines no progress()")
    return match.group(0)


def shown_within(proc, seconds):
    """The next line the reader shows, or None when none comes in time."""
    ready, _, _ = select.select([proc.stdout], [], [], seconds)
    return proc.stdout.readline().rstrip("\n") if ready else None


def main():
    proc = subprocess.Popen(["bash", "-c", progress_function() + "progress"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True, bufsize=1)
    failures = []
    # The build's lines, the pipe kept open after each: what is due must show at once.
    for line, due in [("[  2%] Building CXX object a.o", "[  2%] Building CXX object a.o"),
                      ("-- a line that is no progress", None),
                      ("[  5%] Building CXX object b.o", None),
                      ("[ 13%] Linking CXX static library " + "x" * 120, "[ 13%] Linking CXX static library " + "x" * 66),
                      ("[100%] Built target nwcall", "[100%] Built target nwcall")]:
        proc.stdin.write(line + "\n")
        proc.stdin.flush()
        shown = shown_within(proc, 5 if due else 0.3)
        if shown != due:
            failures.append(f"after {line[:40]!r}: shown {shown!r}, expected {due!r}")
    proc.stdin.close()
    rest = proc.stdout.read()
    proc.wait()
    if rest or proc.returncode != 0:
        failures.append(f"after the end: {rest!r}, status {proc.returncode}")
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
