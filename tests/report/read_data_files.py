#!/usr/bin/env python3
"""Reads the data files written beside a report (NAME.csv, NAME-resumen.csv, NAME-reacciones.csv,
NAME-diseno.csv) back with Python's csv module and checks them against the result grids and the
support forces the program held, which the test writes to grids.txt beside them: every value bit
for bit in single precision and in its shortest form, every row in the report's order, the
principal and Wood-Armer moments worked out again here from the grids' moments, and the extremes
and centre values against a scan of every row.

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
REACTIONS_HEADER = ["caso", "borde", "x", "y", "V", "R"]
DESIGN_HEADER = ["caso", "x", "y", "M1", "M2", "angulo", "Mx_inf", "My_inf", "Mx_sup", "My_sup"]
EDGES = ["x=0", "x=a", "y=0", "y=b"]
# The summary's rows after the grids' seven, and where the design rows come from in -diseno.csv.
DESIGN_KEYS = ["M1", "M2", "Mx_inf", "My_inf", "Mx_sup", "My_sup"]
DESIGN_COLUMNS = [3, 4, 6, 7, 8, 9]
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
        # Each case's support forces: V along x=0, x=a, y=0, y=b, then R at the four corners.
        self.forces = [[int(w, 16) for w in line.split()] for line in lines[10:17]]
        self.along = len(self.coordinates(self.side_a))
        for forces in self.forces:
            assert len(forces) == 4 * self.along + 4

    def reported_cases(self):
        """The report's cases, and the Total whenever any case has a load."""
        loaded = any(q != 0 for q in self.intensity[1:])
        return [k for k in range(7) if self.intensity[k] != 0 or (k == 0 and loaded)]

    def coordinates(self, side):
        """The bits of the grid's coordinates along a side, in grid order."""
        result = []
        i = 0
        while i <= self.divisions:
            result.append(bits_of_single(single(ieee_divide(i * float(side),
                                                             float(self.divisions)))))
            i += 1
        return result

    def reactions(self, k):
        """(borde, x bits, y bits, V bits or None, R bits or None) in the file's order."""
        xs, ys = self.coordinates(self.side_a), self.coordinates(self.side_b)
        a, b = bits_of_single(self.side_a), bits_of_single(self.side_b)
        places = {"x=0": [(0, y) for y in ys], "x=a": [(a, y) for y in ys],
                  "y=0": [(x, 0) for x in xs], "y=b": [(x, b) for x in xs]}
        forces = iter(self.forces[k])
        result = [(edge, x, y, next(forces), None) for edge in EDGES for x, y in places[edge]]
        for x, y in ((0, 0), (a, 0), (0, b), (a, b)):
            result.append(("esquina", x, y, None, next(forces)))
        return result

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


def data_rows(checker, path, header, count):
    """The rows after the header of one data file, or None when its header is not `header`; a
    count of rows other than `count` is a fault."""
    rows = read_csv(checker, path)
    if not rows or rows[0] != header:
        checker.fault(f"{path.name}: header {rows[:1]}")
        return None
    if len(rows) - 1 != count:
        checker.fault(f"{path.name}: {len(rows) - 1} rows instead of {count}")
    return rows[1:]


def check_points(checker, grids, path):
    expected = [(k, row) for k in grids.reported_cases() for row in grids.rows(k)]
    rows = data_rows(checker, path, POINTS_HEADER, len(expected))
    if rows is None:
        return
    for number, (cells, (k, (x, y, _, _, values))) in enumerate(zip(rows, expected), 2):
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


def check_summary(checker, grids, path, reactions, design):
    cases = grids.reported_cases()
    per_case = len(KEYS) + 2 + len(DESIGN_KEYS)
    rows = data_rows(checker, path, SUMMARY_HEADER, per_case * len(cases))
    if rows is None:
        return
    d = grids.divisions
    centre = int(d // 2) if d > 0 and d == math.floor(d) and d % 2 == 0 else None
    lines = iter(enumerate(rows, 2))
    for k in cases:
        table = grids.rows(k)
        plan = [(key, table, q, centre) for q, key in enumerate(KEYS)]
        plan += [(key, reactions.get((k, key), []), 0, None) for key in ("V", "R")]
        plan += [(key, design.get(k, []), q, centre) for q, key in enumerate(DESIGN_KEYS)]
        for key, source, q, at in plan:
            number, cells = next(lines, (None, None))
            if cells is None:
                return
            where = f"{path.name} line {number}"
            if cells[:2] != [str(k), key]:
                checker.fault(f"{where}: {cells[:2]} instead of {[str(k), key]}")
            check_summary_line(checker, where, key, cells, source, q, at)


def ulps_apart(first, second):
    """How many singles lie between two, counting -0 and 0 as one; NaN only matches NaN."""
    if math.isnan(value_of_bits(first)) or math.isnan(value_of_bits(second)):
        return 0 if math.isnan(value_of_bits(first)) == math.isnan(value_of_bits(second)) else 99

    def ordinal(bits):
        return -(bits & 0x7FFFFFFF) if bits >> 31 else bits
    return abs(ordinal(first) - ordinal(second))


def design_moments(mx_bits, my_bits, mxy_bits):
    """M1, M2, the angle and the Wood-Armer moments, worked out here from the grids' moments as
    the guide states them: in double, rounded to single."""
    Mx, My, Mxy = (value_of_bits(b) for b in (mx_bits, my_bits, mxy_bits))
    centre, half = (Mx + My) / 2, (Mx - My) / 2
    radius = math.sqrt(half * half + Mxy * Mxy)
    angle = 0.0 if Mxy == 0 and half == 0 else math.degrees(math.atan2(Mxy, half)) / 2
    if single(angle) <= -90:
        angle = 90.0

    def face(mx, my, t, bottom):
        if bottom:
            x, y = mx + t, my + t
            if x < 0:
                x, y = 0.0, my + t * t / abs(mx)
            if y < 0:
                y, x = 0.0, mx + t * t / abs(my)
            return max(x, 0.0), max(y, 0.0)
        x, y = mx - t, my - t
        if x > 0:
            x, y = 0.0, my - t * t / abs(mx)
        if y > 0:
            y, x = 0.0, mx - t * t / abs(my)
        return -min(x, 0.0) + 0.0, -min(y, 0.0) + 0.0

    t = abs(Mxy)
    bottom = face(-Mx, -My, t, True)
    top = face(-Mx, -My, t, False)
    values = [centre + radius, centre - radius, angle, bottom[0], bottom[1], top[0], top[1]]
    return [bits_of_single(single(v)) for v in values]


def read_number(checker, where, text):
    """The bits of a number as the file gives it, checked to be in its shortest form."""
    if text in ("NaN", "Inf", "-Inf"):
        return bits_of_single({"NaN": math.nan, "Inf": math.inf, "-Inf": -math.inf}[text])
    try:
        bits = nearest_single_bits(Fraction(text))
    except (ValueError, ZeroDivisionError):
        checker.fault(f"{where}: {text!r} is no number")
        return None
    if Fraction(text) == 0 and text.startswith("-"):
        bits |= 0x80000000
    checker.number(where, text, bits)
    return bits


def check_reactions(checker, grids, path):
    """Returns, for each case, the (bits, x, y) of its V and of its R, as the file gives them."""
    found = {}
    expected = [(k, row) for k in grids.reported_cases() for row in grids.reactions(k)]
    rows = data_rows(checker, path, REACTIONS_HEADER, len(expected))
    if rows is None:
        return found
    for number, (cells, (k, (edge, x, y, V, R))) in enumerate(zip(rows, expected), 2):
        where = f"{path.name} line {number}"
        if len(cells) != len(REACTIONS_HEADER):
            checker.fault(f"{where}: {len(cells)} fields")
            continue
        if cells[:2] != [str(k), edge]:
            checker.fault(f"{where}: {cells[:2]} instead of {[str(k), edge]}")
        checker.number(f"{where} x", cells[2], x)
        checker.number(f"{where} y", cells[3], y)
        for name, text, bits in (("V", cells[4], V), ("R", cells[5], R)):
            if bits is None:
                checker.empty(f"{where} {name}", [text])
            else:
                checker.number(f"{where} {name}", text, bits)
                found.setdefault((k, name), []).append((x, y, None, None, [bits]))
    return found


def check_design(checker, grids, path):
    """Returns, for each case, its rows as (x, y, i, j, [bits of the file's design columns])."""
    found = {}
    expected = [(k, row) for k in grids.reported_cases() for row in grids.rows(k)]
    rows = data_rows(checker, path, DESIGN_HEADER, len(expected))
    if rows is None:
        return found
    for number, (cells, (k, (x, y, i, j, values))) in enumerate(zip(rows, expected), 2):
        where = f"{path.name} line {number}"
        if len(cells) != len(DESIGN_HEADER):
            checker.fault(f"{where}: {len(cells)} fields")
            continue
        if cells[0] != str(k):
            checker.fault(f"{where}: caso {cells[0]!r} instead of {k}")
        checker.number(f"{where} x", cells[1], x)
        checker.number(f"{where} y", cells[2], y)
        worked = design_moments(values[0], values[1], values[2])
        read = []
        for name, text, bits in zip(DESIGN_HEADER[3:], cells[3:], worked):
            got = read_number(checker, f"{where} {name}", text)
            read.append(got if got is not None else bits)
            # Both in double from the same singles: at most the last bit apart.
            if got is not None and ulps_apart(got, bits) > 1:
                checker.fault(f"{where} {name}: {text} instead of {value_of_bits(bits)!r}")
        found.setdefault(k, []).append((x, y, i, j, [read[c - 3] for c in DESIGN_COLUMNS]))
    return found


def check_summary_line(checker, where, key, cells, table, q, centre):
    if len(cells) != len(SUMMARY_HEADER):
        checker.fault(f"{where}: {len(cells)} fields")
        return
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
    reactions = check_reactions(checker, grids, folder / f"{name}-reacciones.csv")
    design = check_design(checker, grids, folder / f"{name}-diseno.csv")
    check_summary(checker, grids, folder / f"{name}-resumen.csv", reactions, design)
    for fault in checker.faults:
        print(fault)
    return 1 if checker.faults else 0


if __name__ == "__main__":
    sys.exit(main())
