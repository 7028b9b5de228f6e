#!/usr/bin/env python3
"""Reads the data files written beside a report (NAME.csv, NAME-resumen.csv) back with Python's
csv module and checks them against the result grids the program held, which the test writes to
grids.txt beside them: every value bit for bit in single precision and in its shortest form,
every row in the report's order, and the extremes and centre values against a scan of every row.

Usage: read_data_files.py FOLDER NAME. Prints what differs and exits 1; exits 0 when all holds.
"""

import csv
import io
import math
import struct
import sys
from fractions import Fraction
from pathlib import Path

KEYS = ["Mx", "My", "Mxy", "Qx", "Qy", "w", "qf"]
POINTS_HEADER = ["caso", "x", "y"] + KEYS
SUMMARY_HEADER = ["caso", "magnitud", "minimo", "x_minimo", "y_minimo",
                  "maximo", "x_maximo", "y_maximo", "centro"]
INFINITE_BITS = 0x7F800000


def value_of_bits(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def bits_of_single(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def single(value):
    """A double rounded to single precision, as the program stores it."""
    if math.isfinite(value) and abs(value) >= 2.0 ** 128:
        return math.copysign(math.inf, value)
    return value_of_bits(bits_of_single(value))


def ieee_divide(numerator, denominator):
    if denominator != 0:
        return numerator / denominator
    if numerator == 0 or math.isnan(numerator):
        return math.nan
    return math.copysign(math.inf, numerator) * math.copysign(1.0, denominator)


def magnitude(bits):
    """The exact value of a non-negative single given by its bits; 2**128 for the infinity,
    which is where rounding to the largest single stops."""
    if bits >= INFINITE_BITS:
        return Fraction(2) ** 128
    return Fraction(value_of_bits(bits))


def nearest_single_bits(exact):
    """The bits of the single nearest to the exact rational, halves to the even one."""
    negative = exact < 0
    size = -exact if negative else exact
    guess = bits_of_single(single(float(size)))  # within one unit of the answer
    best = None
    for bits in (guess - 1, guess, guess + 1):
        if bits < 0 or bits > INFINITE_BITS:
            continue
        distance = abs(size - magnitude(bits))
        if best is None or distance < best[0] or (distance == best[0] and bits % 2 == 0):
            best = (distance, bits)
    return best[1] | (0x80000000 if negative else 0)


def reads_back(text, bits):
    """Whether the text reads back to exactly the single of these bits."""
    value = value_of_bits(bits)
    if math.isnan(value):
        return text == "NaN"
    if math.isinf(value):
        return text == ("Inf" if value > 0 else "-Inf")
    try:
        exact = Fraction(text)
    except ValueError:
        return False
    if value == 0:
        return exact == 0 and text.startswith("-") == (bits >> 31 == 1)
    return nearest_single_bits(exact) == bits


def significant_digits(text):
    mantissa = text.lstrip("-").lower().split("e")[0].replace(".", "")
    return len(mantissa.strip("0"))


def is_shortest(text, bits):
    """No trailing zero after the point, and no decimal with fewer significant digits reads back
    to the same single."""
    value = value_of_bits(bits)
    mantissa = text.lower().split("e")[0]
    if "." in mantissa and mantissa.endswith("0"):
        return False  # a trailing zero after the point says nothing
    if not math.isfinite(value) or value == 0:
        return True
    digits = significant_digits(text)
    if digits <= 1:
        return True
    size = abs(Fraction(value))
    exponent = math.floor(math.log10(abs(value)))
    while Fraction(10) ** exponent > size:
        exponent -= 1
    while Fraction(10) ** (exponent + 1) <= size:
        exponent += 1
    step = Fraction(10) ** (exponent - (digits - 1) + 1)
    below = math.floor(size / step) * step
    sign = -1 if value < 0 else 1
    for candidate in (below, below + step):
        if candidate != 0 and nearest_single_bits(sign * candidate) == bits:
            return False
    return True


class Grids:
    """The plate values and the seven grids as the program held them (grids.txt)."""

    def __init__(self, path):
        lines = path.read_text().split("\n")
        words = lines[0].split()
        self.divisions, self.side_a, self.side_b = (value_of_bits(int(w, 16)) for w in words)
        self.intensity = [value_of_bits(int(w, 16)) for w in lines[1].split()]
        self.points = int(lines[2])
        self.bits = {}
        for key, line in zip(KEYS, lines[3:10]):
            self.bits[key] = [int(w, 16) for w in line.split()]
            assert len(self.bits[key]) == self.points * self.points * 7, key

    def reported_cases(self):
        return [k for k in range(7) if self.intensity[k] != 0]

    def value_bits(self, key, i, j, k):
        if i >= self.points or j >= self.points:
            return 0  # beyond the grid a row reads 0
        return self.bits[key][(i * self.points + j) * 7 + k]

    def rows(self, k):
        """(x bits, y bits, i, j, [bits of the seven values]) in the report's order."""
        result = []
        i = 0
        while i <= self.divisions:
            j = 0
            while j <= self.divisions:
                x = single(ieee_divide(i * float(self.side_a), float(self.divisions)))
                y = single(ieee_divide(j * float(self.side_b), float(self.divisions)))
                values = [self.value_bits(key, i, j, k) for key in KEYS]
                result.append((bits_of_single(x), bits_of_single(y), i, j, values))
                j += 1
            i += 1
        return result


class Checker:
    def __init__(self):
        self.faults = []

    def fault(self, text):
        if len(self.faults) < 40:
            self.faults.append(text)
        elif len(self.faults) == 40:
            self.faults.append("... more faults left out")

    def number(self, where, text, bits):
        if not reads_back(text, bits):
            self.fault(f"{where}: {text!r} does not read back to {value_of_bits(bits)!r}"
                       f" (bits {bits:08x})")
        elif not is_shortest(text, bits):
            self.fault(f"{where}: {text!r} is not the shortest form of {value_of_bits(bits)!r}")

    def empty(self, where, texts):
        if any(texts):
            self.fault(f"{where}: {texts} should be empty")


def read_csv(checker, path):
    raw = path.read_bytes()
    if not raw.endswith(b"\r\n"):
        checker.fault(f"{path.name}: the last line does not end in CR LF")
    if raw.count(b"\n") != raw.count(b"\r\n") or raw.count(b"\r") != raw.count(b"\r\n"):
        checker.fault(f"{path.name}: a line ends otherwise than in CR LF")
    text = raw.decode("ascii")
    return list(csv.reader(io.StringIO(text, newline=""), strict=True))


def check_points(checker, grids, path):
    rows = read_csv(checker, path)
    if not rows or rows[0] != POINTS_HEADER:
        checker.fault(f"{path.name}: header {rows[:1]}")
        return
    expected = [(k, row) for k in grids.reported_cases() for row in grids.rows(k)]
    if len(rows) - 1 != len(expected):
        checker.fault(f"{path.name}: {len(rows) - 1} rows instead of {len(expected)}")
    for number, (cells, (k, (x, y, _, _, values))) in enumerate(zip(rows[1:], expected), 2):
        where = f"{path.name} line {number}"
        if len(cells) != len(POINTS_HEADER):
            checker.fault(f"{where}: {len(cells)} fields")
            continue
        if cells[0] != str(k):
            checker.fault(f"{where}: caso {cells[0]!r} instead of {k}")
        for name, text, bits in zip(POINTS_HEADER[1:], cells[1:], [x, y] + values):
            checker.number(f"{where} {name}", text, bits)


def scan(rows, q, better):
    """The first row, in report order, holding the best number of quantity q; NaN left out."""
    best = None
    for x, y, _, _, values in rows:
        value = value_of_bits(values[q])
        if math.isnan(value):
            continue
        if best is None or better(value, value_of_bits(best[0])):
            best = (values[q], x, y)
    return best


def check_summary(checker, grids, path):
    rows = read_csv(checker, path)
    if not rows or rows[0] != SUMMARY_HEADER:
        checker.fault(f"{path.name}: header {rows[:1]}")
        return
    cases = grids.reported_cases()
    if len(rows) - 1 != 7 * len(cases):
        checker.fault(f"{path.name}: {len(rows) - 1} rows instead of {7 * len(cases)}")
    d = grids.divisions
    centre = int(d // 2) if d > 0 and d == math.floor(d) and d % 2 == 0 else None
    lines = iter(enumerate(rows[1:], 2))
    for k in cases:
        table = grids.rows(k)
        for q, key in enumerate(KEYS):
            number, cells = next(lines, (None, None))
            if cells is None:
                return
            where = f"{path.name} line {number}"
            if len(cells) != len(SUMMARY_HEADER):
                checker.fault(f"{where}: {len(cells)} fields")
                continue
            if cells[:2] != [str(k), key]:
                checker.fault(f"{where}: {cells[:2]} instead of {[str(k), key]}")
            for extreme, texts in ((scan(table, q, lambda a, b: a < b), cells[2:5]),
                                   (scan(table, q, lambda a, b: a > b), cells[5:8])):
                if extreme is None:
                    checker.empty(f"{where} {key}", texts)
                else:
                    for name, text, bits in zip(("value", "x", "y"), texts, extreme):
                        checker.number(f"{where} {key} {name}", text, bits)
            at_centre = [r for r in table if centre is not None and r[2] == centre and r[3] == centre]
            if at_centre:
                checker.number(f"{where} {key} centro", cells[8], at_centre[0][4][q])
            else:
                checker.empty(f"{where} {key} centro", cells[8:])


def main():
    folder, name = Path(sys.argv[1]), sys.argv[2]
    grids = Grids(folder / "grids.txt")
    checker = Checker()
    check_points(checker, grids, folder / f"{name}.csv")
    check_summary(checker, grids, folder / f"{name}-resumen.csv")
    for fault in checker.faults:
        print(fault)
    return 1 if checker.faults else 0


if __name__ == "__main__":
    sys.exit(main())
