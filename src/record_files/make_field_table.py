#!/usr/bin/env python3
"""Writes field_table.inc from layouts.txt: one NW_FIELD line per descriptor of either field
dictionary, so that the dictionaries are data and never code per field.

Usage: make_field_table.py [--check] [layouts.txt] [field_table.inc]
With --check nothing is written: the exit status says whether field_table.inc is current.

A descriptor is named CODE_OFFSET_LENGTH, with xCOUNT for a repeating field; the three PL
files are PL, PL1 and PL2 by sub-file; the second of two equal descriptors ends in _2 and a
descriptor set only by vb_io_initFileDateFields ends in _ext. The script checks the field counts
of every file and the totals of both dictionaries before it writes anything.
"""
import os
import re
import sys

TYPES = {"text": "kText", "digits": "kDigits", "date": "kDate"}
# Slots that share the code PL, told apart by sub-file.
PL_NAMES = {18: "PL", 28: "PL1", 27: "PL2"}
EXPECTED = {"module": (590, 584, 61), "class": (452, 446, 45)}

FIELD_RE = re.compile(r'^(\d+)/(\d+) (text|digits|date)((?: x\d+)?)((?: flag)?)((?: "[^"]*")?)((?: twice)?)$')


class Field:
    def __init__(self, slot, prefix, line, where):
        body, _, note = line.partition("#")
        m = FIELD_RE.match(body.strip())
        if not m:
            sys.exit(f"{where}: cannot read field line: {line.strip()}")
        off, length, kind, count, flag, caption, twice = m.groups()
        self.slot = slot
        self.offset = int(off)
        self.length = int(length)
        self.type = TYPES[kind]
        self.count = int(count.strip()[1:]) if count else 1
        self.flag = bool(flag)
        self.caption = caption.strip()[1:-1] if caption else ""
        self.twice = bool(twice)
        self.note = note.strip()
        self.name = f"{prefix}_{self.offset}_{self.length}" + (f"x{self.count}" if self.count > 1 else "")

    def key(self):
        return (self.offset, self.length)


def read_layouts(path):
    files = []
    current = None
    mode = "both"
    with open(path, encoding="ascii") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            where = f"{os.path.basename(path)}:{n}"
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            if text.startswith("file "):
                _, slot, code, copies, count = text.split()
                slot = int(slot)
                current = {"slot": slot, "code": code, "copies": copies, "count": int(count),
                           "fields": [], "lacks": set(), "adds": [], "extra": []}
                current["prefix"] = PL_NAMES.get(slot, code)
                files.append(current)
                mode = "both"
            elif current is None:
                sys.exit(f"{where}: field before any file line")
            elif text.startswith("lacks "):
                for item in text.split()[1:]:
                    off, length = item.split("/")
                    current["lacks"].add((int(off), int(length)))
            elif text == "adds":
                mode = "adds"
            elif text == "extra":
                mode = "extra"
            else:
                field = Field(current["slot"], current["prefix"], line, where)
                {"both": current["fields"], "adds": current["adds"], "extra": current["extra"]}[mode].append(field)
    return files


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    src = args[0] if len(args) > 0 else os.path.join(here, "layouts.txt")
    dst = args[1] if len(args) > 1 else os.path.join(here, "field_table.inc")
    files = read_layouts(src)

    rows = []  # (name, field, copies)
    totals = {"module": [0, 0, 0], "class": [0, 0, 0]}
    for f in files:
        distinct = len(f["fields"])
        if distinct != f["count"]:
            sys.exit(f"{f['code']} (slot {f['slot']}): {distinct} fields, the file line says {f['count']}")
        known = {x.key() for x in f["fields"]}
        missing = f["lacks"] - known
        if missing:
            sys.exit(f"{f['code']}: lacks fields it does not have: {sorted(missing)}")
        if f["copies"] == "module" and (f["lacks"] or f["adds"] or f["extra"]):
            sys.exit(f"{f['code']}: a module-only file has class differences")
        in_class = f["copies"] == "both"
        for x in f["fields"]:
            copies = "kBoth" if in_class and x.key() not in f["lacks"] else "kModuleOnly"
            rows.append((x.name, x, copies))
            if x.twice:
                rows.append((x.name + "_2", x, copies))
        for x in f["adds"]:
            rows.append((x.name, x, "kClassOnly"))
            if x.twice:
                rows.append((x.name + "_2", x, "kClassOnly"))
        for x in f["extra"]:
            rows.append((x.name + "_ext", x, "kClassExtra"))

        module = [x for x in f["fields"]]
        totals["module"][0] += sum(2 if x.twice else 1 for x in module)
        totals["module"][1] += len(module)
        totals["module"][2] += 1
        if in_class:
            cls = [x for x in f["fields"] if x.key() not in f["lacks"]] + f["adds"]
            totals["class"][0] += sum(2 if x.twice else 1 for x in cls)
            totals["class"][1] += len(cls)
            totals["class"][2] += 1

    for copy, (descriptors, distinct, nfiles) in EXPECTED.items():
        got = tuple(totals[copy])
        if got != (descriptors, distinct, nfiles):
            sys.exit(f"{copy} dictionary: {got} descriptors/fields/files, expected "
                     f"{(descriptors, distinct, nfiles)}")
    names = [r[0] for r in rows]
    dups = {n for n in names if names.count(n) > 1}
    if dups:
        sys.exit(f"descriptor names used twice: {sorted(dups)}")

    out = ["// Generated by make_field_table.py from layouts.txt; do not edit by hand.",
           "// NW_FIELD(name, slot, offset, length, type, count, caption, date_flag, copies)"]
    for name, x, copies in rows:
        line = (f"NW_FIELD({name}, {x.slot}, {x.offset}, {x.length}, {x.type}, {x.count}, "
                f"{c_string(x.caption)}, {'true' if x.flag else 'false'}, {copies})")
        if x.note:
            line += f"  // {x.note}"
        out.append(line)
    text = "\n".join(out) + "\n"
    if check:
        with open(dst, encoding="ascii") as f:
            if f.read() != text:
                sys.exit(f"{dst} is not current: run make_field_table.py")
        print(f"{dst}: current")
        return
    with open(dst, "w", encoding="ascii") as f:
        f.write(text)
    print(f"{dst}: {len(rows)} descriptors")


if __name__ == "__main__":
    main()
