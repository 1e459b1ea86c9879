#!/usr/bin/env python3
"""Writes the bass amp's coefficient tables from coefficients.txt into dsp/amps/BassAmpCoefficientTables.cpp.

    generate.py           rewrite the source from coefficients.txt
    generate.py --check   exit 1 when the committed source differs from what coefficients.txt gives

The numbers are copied as they are written in the data file, so the compiler reads the same decimal
text and regenerating gives the same bytes.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "coefficients.txt")
OUTPUT = os.path.join(HERE, "..", "..", "dsp", "amps", "BassAmpCoefficientTables.cpp")

INTERSTAGE_NUMERATOR_COLUMNS = ["x", "x^2"]
INTERSTAGE_DENOMINATOR_COLUMNS = ["1", "Rs", "x", "Rs*x", "x^2", "Rs*x^2"]
MID_CONTROL_COLUMNS = ["1", "L*C", "C", "C*x", "C*x^2"]
NUMBER = re.compile(r"^-?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$")


def read_tables(path):
    """Returns {name: (columns, [(label, [numbers as text])])} in file order."""
    tables = {}
    name = None
    with open(path, encoding="utf-8") as data:
        for number, line in enumerate(data, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                name = line[1:-1]
                tables[name] = (None, [])
                continue
            if name is None:
                raise ValueError("line %d: a row before the first table" % number)
            words = line.split()
            columns, rows = tables[name]
            if words[0] == "columns":
                tables[name] = (words[1:], rows)
                continue
            if columns is None or len(words) != len(columns) + 1:
                raise ValueError("line %d: a row of %s needs a label and %s numbers" % (number, name, columns))
            for word in words[1:]:
                if not NUMBER.match(word):
                    raise ValueError("line %d: %r is not a number" % (number, word))
            rows.append((words[0], words[1:]))
    return tables


def table(tables, name, columns, labels=None):
    found_columns, rows = tables[name]
    if found_columns != columns:
        raise ValueError("%s: columns %s, expected %s" % (name, found_columns, columns))
    if labels is not None and [label for label, _ in rows] != labels:
        raise ValueError("%s: rows %s, expected %s" % (name, [label for label, _ in rows], labels))
    return rows


def literal(text):
    """A double literal: the data file's text, with a decimal point where the compiler would read an integer."""
    if not any(c in text for c in ".eE"):
        text += ".0"
    return text


def row_text(numbers):
    return "{ " + ", ".join(literal(n) for n in numbers) + " }"


def term_powers(label):
    """Powers of Rs, B and T in a tone-stack term label such as "Rs*B^2*T"."""
    powers = {"Rs": 0, "B": 0, "T": 0}
    if label == "1":
        return powers
    for factor in label.split("*"):
        base, _, exponent = factor.partition("^")
        if base not in powers or powers[base] != 0:
            raise ValueError("tone stack term %r" % label)
        powers[base] = int(exponent) if exponent else 1
    return powers


def interstage(tables):
    out = ["const BassAmpInterstageTable bassAmpInterstageTables[3][2] = {"]
    for position in range(3):
        out.append("    {")
        for switch in ("off", "on"):
            suffix = ", ultra low %d, ultra high %s" % (position, switch)
            numerator = table(tables, "interstage numerator" + suffix, INTERSTAGE_NUMERATOR_COLUMNS,
                              ["b%d" % k for k in range(2, 7)])
            denominator = table(tables, "interstage denominator" + suffix, INTERSTAGE_DENOMINATOR_COLUMNS,
                                ["a%d" % k for k in range(1, 7)])
            out.append("        // \"Ch1 Ultra Low\" position %d, \"Ch1 Ultra High\" %s" % (position, switch))
            out.append("        {")
            out.append("            {")
            out += ["                %s, // %s" % (row_text(n), label) for label, n in numerator]
            out.append("            },")
            out.append("            {")
            out += ["                %s, // %s" % (row_text(n), label) for label, n in denominator]
            out.append("            },")
            out.append("        },")
        out.append("    },")
    out.append("};")
    return out


def tonestack(tables, part, coefficients):
    name = "tone stack " + part
    columns = ["%s%d" % (coefficients[0], k) for k in coefficients[1]]
    rows = table(tables, name, columns)
    out = ["const BassAmpTonestackTerm<%d> bassAmpTonestack%s[%d] = {" % (len(columns), part.capitalize(), len(rows))]
    for label, numbers in rows:
        p = term_powers(label)
        out.append("    { %d, %d, %d, %s }, // %s" % (p["Rs"], p["B"], p["T"], row_text(numbers), label))
    out.append("};")
    return out


def mid_control(tables):
    labels = ["a%d" % k for k in range(5)] + ["b%d" % k for k in range(5)]
    rows = table(tables, "mid control", MID_CONTROL_COLUMNS, labels)
    out = ["const double bassAmpMidControlTable[10][5] = {"]
    out += ["    %s, // %s" % (row_text(n), label) for label, n in rows]
    out.append("};")
    return out


def source():
    tables = read_tables(DATA)
    lines = [
        "// Generated by tools/bassamp/generate.py from tools/bassamp/coefficients.txt: edit those and run the",
        "// generator again.",
        "",
        '#include "dsp/amps/BassAmpCoefficientTables.h"',
        "",
        "namespace Vantor",
        "{",
        "",
    ]
    lines += interstage(tables)
    lines.append("")
    lines += tonestack(tables, "denominator", ("a", range(1, 8)))
    lines.append("")
    lines += tonestack(tables, "numerator", ("b", range(2, 8)))
    lines.append("")
    lines += mid_control(tables)
    lines += ["", "} // namespace Vantor", ""]
    return "\n".join(lines)


def main(argv):
    text = source()
    if argv[1:] == ["--check"]:
        with open(OUTPUT, encoding="utf-8") as committed:
            if committed.read() != text:
                print("%s differs from what %s gives: run %s" % (OUTPUT, DATA, argv[0]))
                return 1
        return 0
    if argv[1:]:
        print(__doc__)
        return 2
    with open(OUTPUT, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
