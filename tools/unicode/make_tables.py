#!/usr/bin/python3
"""Writes scriptcore/UnicodeTables.cpp, the attribute and case tables of QzCore::UnicodeUtils.

Run once with Debian's Python from the project root:
    /usr/bin/python3 tools/unicode/make_tables.py [UCD folder] > scriptcore/UnicodeTables.cpp
The UCD folder defaults to /usr/share/unicode (Debian package unicode-data). Only characters whose
DerivedAge is 4.0 or older count, and a case mapping only when its target is that old too, so the
tables describe Unicode 4.0 whatever newer data is installed.
"""
import os
import sys

UCD = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"

# Ranges searched in order; None means every unit there has the attribute 0xC0.
RANGES = [
    (0x0000, 0x07B1, True), (0x0901, 0x1974, True), (0x1D00, 0x2183, True),
    (0x24B6, 0x24E9, True), (0x3000, 0x31FF, True), (0x3400, 0x4DB5, False),
    (0x4E00, 0x9FA5, False), (0xA000, 0xA48C, False), (0xAC00, 0xD7A3, False),
    (0xF900, 0xFFFF, True),
]

# General categories that later versions changed for characters Unicode 4.0 already had, where
# the change moves an attribute bit. The values are the 4.0 categories.
CATEGORY_4_0 = {
    0x180E: "Zs",                               # Cf since 6.3
    0x200B: "Zs",                               # Cf since 4.0.1
    0x17B4: "Cf", 0x17B5: "Cf",                 # Mn since 4.1
    **{c: "Nd" for c in range(0x1369, 0x1372)},  # Ethiopic digits: No since 4.1
    0x1885: "Lo", 0x1886: "Lo",                 # Mn since 9.0
    0x2132: "So",                               # Lu since 5.0
    0x30FB: "Pc", 0xFF65: "Pc",                 # Po since 4.1
}

UPPER_DELTAS = [1, -8, 16, 26, 32, 48, 80]       # classes 1..7: lower = unit + delta
LOWER_DELTAS = [-1, 8, -16, -26, -32, -48, -80]  # classes 8..14: upper = unit + delta

DASHES = [0x002D, 0x058A, 0x1806] + list(range(0x2010, 0x2016)) + \
         [0x301C, 0x3030, 0x30A0, 0xFE31, 0xFE32, 0xFE58, 0xFE63, 0xFF0D]

# What the tables must give, checked before anything is written.
EXPECTED_CF = [0x00AD, *range(0x0600, 0x0604), 0x06DD, 0x070F, 0x17B4, 0x17B5,
               *range(0x200C, 0x2010), *range(0x202A, 0x202F), *range(0x2060, 0x2064),
               *range(0x206A, 0x2070), 0xFEFF, *range(0xFFF9, 0xFFFC)]
EXPECTED_WS = [*range(0x0009, 0x000E), 0x0020, 0x00A0, 0x1680, 0x180E,
               *range(0x2000, 0x200C), 0x202F, 0x205F, 0x3000]
EXPECTED_ATTR = {0x41: 0xC5, 0x61: 0xCC, 0x30: 0x80, 0x24: 0xC0, 0x5F: 0xC0, 0x40: 0x40,
                 0x20: 0x10, 0xB5: 0xCF, 0x2160: 0xC3, 0x24B6: 0x04, 0xFEFF: 0x20}


def old_enough(age):
    major, minor = (int(x) for x in age.split("."))
    return (major, minor) <= (4, 0)


def read_ages():
    ages = {}
    with open(os.path.join(UCD, "DerivedAge.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cps, age = (x.strip() for x in line.split(";"))
            first, _, last = cps.partition("..")
            for c in range(int(first, 16), int(last or first, 16) + 1):
                ages[c] = age
    return ages


def read_data(ages):
    """Category, simple upper and simple lower mapping of every BMP character of Unicode 4.0."""
    chars = {}
    pending = None
    with open(os.path.join(UCD, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            c = int(fields[0], 16)
            if c > 0xFFFF:
                break
            name, cat = fields[1], fields[2]
            upper = int(fields[12], 16) if fields[12] else None
            lower = int(fields[13], 16) if fields[13] else None
            if name.endswith(", First>"):
                pending = c
                continue
            first = pending if name.endswith(", Last>") else c
            pending = None
            for cp in range(first, c + 1):
                if not old_enough(ages.get(cp, "99.0")):
                    continue
                u = upper if upper is not None and old_enough(ages.get(upper, "99.0")) else None
                lo = lower if lower is not None and old_enough(ages.get(lower, "99.0")) else None
                chars[cp] = (CATEGORY_4_0.get(cp, cat), u, lo)
    return chars


def attributes(c, chars, to_upper, to_lower):
    if c not in chars:
        return 0
    cat, upper, lower = chars[c]
    a = 0
    start = cat in ("Lu", "Ll", "Lt", "Lm", "Lo", "Nl") or c in (0x24, 0x5F, 0x40)
    if start:
        a |= 0x40
    if (start and c != 0x40) or cat in ("Mn", "Mc", "Nd", "Pc"):
        a |= 0x80
    if cat == "Cf":
        a |= 0x20
    if cat == "Zs" or 0x09 <= c <= 0x0D:
        a |= 0x10
    cls = 0
    # Only one simple mapping gives a case class; digraphs with both stay at class 0.
    if (lower is None) != (upper is None):
        target, deltas, first, rules = ((lower, UPPER_DELTAS, 1, to_lower) if upper is None
                                        else (upper, LOWER_DELTAS, 8, to_upper))
        d = target - c
        if d in deltas:
            cls = first + deltas.index(d)
        else:
            cls = 15
            rules.append((c, d))
    return a | cls


def main():
    chars = read_data(read_ages())
    to_upper, to_lower = [], []
    tables = []
    attr = {}
    for first, last, has_table in RANGES:
        if not has_table:
            for c in range(first, last + 1):
                cat = chars.get(c, ("Cn",))[0]
                if cat not in ("Lo", "Lm"):
                    sys.exit("U+%04X in a table-less range is %s, not a caseless letter" % (c, cat))
            continue
        values = [attributes(c, chars, to_upper, to_lower) for c in range(first, last + 1)]
        for c, v in zip(range(first, last + 1), values):
            attr[c] = v
        tables.append((first, last, values))

    for d in to_upper + to_lower:
        if not -32768 <= d[1] <= 32767:
            sys.exit("delta out of range at U+%04X" % d[0])
    cf = sorted(c for c, v in attr.items() if v & 0x20)
    ws = sorted(c for c, v in attr.items() if v & 0x10)
    if cf != EXPECTED_CF:
        sys.exit("format characters differ: %s" % [hex(c) for c in set(cf) ^ set(EXPECTED_CF)])
    if ws != EXPECTED_WS:
        sys.exit("white space differs: %s" % [hex(c) for c in set(ws) ^ set(EXPECTED_WS)])
    for c, v in EXPECTED_ATTR.items():
        if attr[c] != v:
            sys.exit("U+%04X has 0x%02X, expected 0x%02X" % (c, attr[c], v))

    out = sys.stdout
    out.write("// Generated by tools/unicode/make_tables.py from the Unicode Character Database,\n"
              "// restricted to Unicode 4.0. Do not edit; run the generator again.\n\n"
              '#include "scriptcore/UnicodeTables.h"\n\nnamespace QzCore::UnicodeTables {\n\n')
    for first, last, values in tables:
        out.write("static const unsigned char kAttr%04X[%d] = {\n" % (first, len(values)))
        for i in range(0, len(values), 16):
            out.write("    " + ", ".join("0x%02X" % v for v in values[i:i + 16]) + ",\n")
        out.write("};\n\n")
    out.write("const Range _ranges[kRangeCount] = {\n")
    for first, last, has_table in RANGES:
        out.write("    {0x%04X, 0x%04X, %s},\n" % (first, last, "kAttr%04X" % first if has_table else "nullptr"))
    out.write("};\n\n")
    out.write("const short _stdRules[16] = {0, %s, %s, 0};\n\n" % (
        ", ".join(str(d) for d in UPPER_DELTAS), ", ".join(str(d) for d in LOWER_DELTAS)))
    for name, rules in (("_toUpperRules", to_upper), ("_toLowerRules", to_lower)):
        out.write("const Rule %s[%d] = {\n" % (name, len(rules)))
        for c, d in rules:
            out.write("    {0x%04X, %d},\n" % (c, d))
        out.write("};\nconst int %sCount = %d;\n\n" % (name, len(rules)))
    out.write("const char16_t _dashes[kDashCount] = {\n    " +
              ", ".join("0x%04X" % c for c in DASHES) + ",\n};\n\n")
    out.write("} // namespace QzCore::UnicodeTables\n")
    print("upper rules %d, lower rules %d" % (len(to_upper), len(to_lower)), file=sys.stderr)


if __name__ == "__main__":
    main()
