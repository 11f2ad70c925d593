#!/usr/bin/env python3
"""Writes the record catalogue from layouts.txt: catalog_rows.inc (record length and keys of
every file, for the store), record_fields.h (the named field places the store's own readers
use) and src/record_files/field_table.inc (one NW_FIELD line per descriptor of either field
dictionary, and an NW_FIELD_ALIAS line per readable name), so that none of them is code per
file or field.

Usage: make_catalogue.py [--check]
With --check nothing is written: the exit status says whether every output is current.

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

FIELD_RE = re.compile(
    r'^(\d+)/(\d+) (text|digits|date)((?: x\d+)?)((?: flag)?)((?: =\w+)?)((?: "[^"]*")?)((?: twice)?)$')
KEYS_RE = re.compile(r'^\d+u?:\d+/\d+t?-?(?:,\d+/\d+t?-?)*(?:;\d+u?:\d+/\d+t?-?(?:,\d+/\d+t?-?)*)*$')


class Field:
    def __init__(self, slot, prefix, line, where):
        body, _, note = line.partition("#")
        m = FIELD_RE.match(body.strip())
        if not m:
            sys.exit(f"{where}: cannot read field line: {line.strip()}")
        off, length, kind, count, flag, readable, caption, twice = m.groups()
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
        self.alias = f"{prefix}_{readable.strip()[1:]}" if readable else ""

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
                           "fields": [], "lacks": set(), "adds": [], "extra": [], "store": None}
                current["prefix"] = PL_NAMES.get(slot, code)
                files.append(current)
                mode = "both"
            elif current is None:
                sys.exit(f"{where}: field before any file line")
            elif text.startswith("store "):
                parts = text.split()
                if len(parts) != 4 or current["store"] or not KEYS_RE.match(parts[3]):
                    sys.exit(f"{where}: cannot read store line: {text}")
                subfile, rec_len, keys = int(parts[1]), int(parts[2]), parts[3]
                for key in keys.split(";"):
                    for seg in key.split(":", 1)[1].split(","):
                        off, length = (int(v) for v in re.match(r'(\d+)/(\d+)', seg).groups())
                        if length <= 0 or off + length > rec_len:
                            sys.exit(f"{where}: key part {seg} lies outside the record of {rec_len}")
                current["store"] = (subfile, rec_len, keys)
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
    if [a for a in args if a != "--check"]:
        sys.exit(__doc__)
    files = read_layouts(os.path.join(here, "layouts.txt"))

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

    aliases = [(x.alias, x.name) for f in files for x in f["fields"] + f["adds"] + f["extra"] if x.alias]
    alias_names = [a for a, _ in aliases]
    clash = {a for a in alias_names if alias_names.count(a) > 1 or a in names}
    if clash:
        sys.exit(f"readable names used twice: {sorted(clash)}")
    missing = [f["code"] for f in files if not f["store"]]
    if missing:
        sys.exit(f"files without a store line: {missing}")

    out = ["// Generated by make_catalogue.py from src/platform/recfile/layouts.txt; do not edit by hand.",
           "// NW_FIELD(name, slot, offset, length, type, count, caption, date_flag, copies)",
           "// NW_FIELD_ALIAS(readable name, name)"]
    for name, x, copies in rows:
        line = (f"NW_FIELD({name}, {x.slot}, {x.offset}, {x.length}, {x.type}, {x.count}, "
                f"{c_string(x.caption)}, {'true' if x.flag else 'false'}, {copies})")
        if x.note:
            line += f"  // {x.note}"
        out.append(line)
    for alias, name in aliases:
        out.append(f"NW_FIELD_ALIAS({alias}, {name})")
    field_table = "\n".join(out) + "\n"

    out = ["// Generated by make_catalogue.py from layouts.txt; do not edit by hand.",
           "// NW_RECORD_FILE(code, subfile, record length, keys)"]
    for f in files:
        subfile, rec_len, keys = f["store"]
        out.append(f"NW_RECORD_FILE({c_string(f['code'])}, {subfile}, {rec_len}, {c_string(keys)})")
    catalog_rows = "\n".join(out) + "\n"

    out = ["#pragma once",
           "// Generated by make_catalogue.py from layouts.txt; do not edit by hand.",
           "// The places of the named fields of the catalogue's records, for the store's own readers",
           "// (the word-index builder); a repeating field holds `count` places of `length` bytes.",
           "#include <cstdint>",
           "",
           "namespace nw::recfile::fields {",
           "",
           "struct Place {",
           "  int16_t offset;",
           "  int16_t length;",
           "  int16_t count;",
           "  int16_t at(int i) const { return static_cast<int16_t>(offset + length * i); }",
           "};",
           ""]
    for f in files:
        for x in f["fields"] + f["adds"] + f["extra"]:
            if x.alias:
                out.append(f"inline constexpr Place {x.alias}{{{x.offset}, {x.length}, {x.count}}};")
    out += ["", "}  // namespace nw::recfile::fields"]
    record_fields = "\n".join(out) + "\n"

    record_files = os.path.join(here, "..", "..", "record_files")
    outputs = [(os.path.join(record_files, "field_table.inc"), field_table, f"{len(rows)} descriptors"),
               (os.path.join(here, "catalog_rows.inc"), catalog_rows, f"{len(files)} files"),
               (os.path.join(here, "record_fields.h"), record_fields, f"{len(aliases)} named fields")]
    stale = []
    for path, text, what in outputs:
        if check:
            try:
                with open(path, encoding="ascii") as f:
                    current = f.read() == text
            except FileNotFoundError:
                current = False
            if not current:
                stale.append(os.path.normpath(path))
            continue
        with open(path, "w", encoding="ascii") as f:
            f.write(text)
        print(f"{os.path.normpath(path)}: {what}")
    if stale:
        sys.exit(f"not current, run make_catalogue.py: {', '.join(stale)}")
    if check:
        print("record catalogue: current")


if __name__ == "__main__":
    main()
