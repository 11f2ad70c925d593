#!/usr/bin/env python3
"""Writes the statements of the translator's case files as seeds of the SQL fuzz target:
one file per statement and dialect, its first byte the dialect letter."""
import pathlib
import sys

cases, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
out.mkdir(parents=True, exist_ok=True)
count = 0
for case in sorted(cases.glob("*.test")):
    lines = case.read_text(encoding="latin-1").split("\n")
    i = 0
    while i < len(lines):
        words = lines[i].split()
        if words[:1] in (["query"], ["statement"]):
            dialects = words[1] if words[0] == "query" else words[2]
            body = []
            i += 1
            while i < len(lines) and lines[i].strip() and lines[i] != "----":
                body.append(lines[i])
                i += 1
            for d in dialects:
                count += 1
                (out / f"{case.stem}-{count:04d}").write_bytes((d + "\n".join(body)).encode("latin-1"))
        i += 1
print(count)
