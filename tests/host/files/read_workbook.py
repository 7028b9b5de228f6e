#!/usr/bin/env python3
"""Reads a workbook (.xlsx) back with readers that are not our own and checks it against the
comma-separated tables it was made from.

  read_workbook.py openpyxl WORKBOOK SHEET=TABLE[:FIRST:LAST] ...
      Python's openpyxl: the sheets are the ones given, in that order; each holds the header row
      of TABLE then its rows FIRST to LAST (counted from 1 after the header; all of them when not
      given), every cell equal to its field (a number as a number of the same value, other text
      as the same text, an empty field no cell); the header is bold and frozen (the sheet scrolls
      from A2); every column is set wide enough for its longest field (up to 58 characters).
  read_workbook.py libreoffice WORKBOOK SHEET=TABLE[:FIRST:LAST] ...
      LibreOffice's Calc, headless: converts the workbook to one of its own, with an exit status
      of 0 and no error said, and that holds the same sheets and cells, as openpyxl reads them.

Prints what differs and exits 1; exits 0 when all holds. The tables are read with Python's csv.
"""

import csv
import decimal
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

NUMBER = re.compile(r"-?[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)?")


def table_rows(path):
    with open(path, newline="", encoding="utf-8") as file:
        return list(csv.reader(file))


def expected_sheets(words):
    """(sheet, rows) for each SHEET=TABLE[:FIRST:LAST], rows the header and the range."""
    sheets = []
    for word in words:
        name, _, given = word.partition("=")
        parts = given.split(":")
        rows = table_rows(parts[0])
        if len(parts) == 3:
            rows = rows[:1] + rows[int(parts[1]):int(parts[2]) + 1]
        sheets.append((name, rows))
    return sheets


def rounded(field, digits):
    """The field's number rounded to `digits` significant digits, as a double read from the
    decimal rounded or from the double it reads as (the two differ only at a tie)."""
    number = decimal.Decimal(field)
    if number == 0:
        return {0.0}
    places = decimal.Decimal(1).scaleb(number.adjusted() - digits + 1)
    return {float(number.quantize(places, rounding=decimal.ROUND_HALF_UP)),
            float(f"{float(field):.{digits}g}")}


def same_value(field, value, digits=None):
    """Whether a cell read back holds what the field says: a number the same double, or, with
    `digits`, the same once the field is rounded to that many significant digits."""
    if field == "":
        return value is None or value == ""
    if NUMBER.fullmatch(field):
        expected = {float(field)} if digits is None else rounded(field, digits)
        return (isinstance(value, (int, float)) and not isinstance(value, bool)
                and float(value) in expected)
    return isinstance(value, str) and value == field


def check_openpyxl(workbook, sheets, layout=True, digits=None):
    import openpyxl  # Debian's python3-openpyxl, installed by scripts/setup
    from openpyxl.utils import get_column_letter

    faults = []
    book = openpyxl.load_workbook(workbook)
    names = [name for name, _ in sheets]
    if book.sheetnames != names:
        faults.append(f"sheets {book.sheetnames}, expected {names}")
    for name, rows in sheets:
        if name not in book.sheetnames:
            continue
        sheet = book[name]
        pane = sheet.sheet_view.pane
        if layout and (sheet.freeze_panes != "A2" or pane.ySplit != 1 or pane.state != "frozen"
                       or pane.xSplit):
            faults.append(f"{name}: frozen at {sheet.freeze_panes}, not under the header")
        widest = max((len(row) for row in rows), default=0)
        if sheet.max_row != max(len(rows), 1) or (rows and sheet.max_column != widest):
            faults.append(f"{name}: {sheet.max_row} x {sheet.max_column} cells, "
                          f"expected {len(rows)} x {widest}")
        for r, row in enumerate(rows, start=1):
            for c, field in enumerate(row, start=1):
                cell = sheet.cell(row=r, column=c)
                if not same_value(field, cell.value, digits):
                    faults.append(f"{name}!{cell.coordinate}: {cell.value!r} "
                                  f"({cell.data_type}), expected {field!r}")
                if layout and r == 1 and field and not cell.font.b:
                    faults.append(f"{name}!{cell.coordinate}: the header is not bold")
            for c in range(len(row) + 1, widest + 1):
                if sheet.cell(row=r, column=c).value is not None:
                    faults.append(f"{name}: a cell past the row's end in row {r}")
        for c in range(1, widest + 1 if layout else 1):
            longest = max(len(row[c - 1]) for row in rows if len(row) >= c)
            width = sheet.column_dimensions[get_column_letter(c)].width
            if not sheet.column_dimensions[get_column_letter(c)].customWidth or \
                    width < min(longest, 58):
                faults.append(f"{name}: column {c} is {width} wide, its longest field {longest}")
    return faults


def check_libreoffice(workbook, sheets):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if soffice is None:
        return ["LibreOffice (soffice) is not installed: scripts/setup installs "
                "libreoffice-calc-nogui"]
    with tempfile.TemporaryDirectory() as scratch:
        out = Path(scratch) / "out"
        profile = Path(scratch) / "profile"
        environment = dict(os.environ, HOME=scratch)
        run = subprocess.run([soffice, f"-env:UserInstallation={profile.as_uri()}", "--headless",
                              "--norestore", "--convert-to", "xlsx:Calc MS Excel 2007 XML",
                              "--outdir", str(out), str(workbook)],
                             capture_output=True, text=True, timeout=240, env=environment)
        said = run.stdout + run.stderr
        if run.returncode != 0:
            return [f"LibreOffice ended with status {run.returncode}: {said}"]
        if re.search(r"\berror\b", said, re.I):
            return [f"LibreOffice complained: {said}"]
        converted = out / Path(workbook).name
        if not converted.is_file():
            return [f"LibreOffice wrote nothing: {said}"]
        # Its own workbook holds every value as Calc read it, each number to the 15 significant
        # digits Calc writes (the data files' singles in full; the design's doubles, of 17, as
        # Calc keeps them). (A headless Calc has no view to keep a frozen row in, and merges
        # equal columns: only the sheets and their cells are compared.)
        return [f"after LibreOffice: {fault}"
                for fault in check_openpyxl(converted, sheets, layout=False, digits=15)]


def main():
    reader, workbook, words = sys.argv[1], sys.argv[2], sys.argv[3:]
    sheets = expected_sheets(words)
    faults = check_openpyxl(workbook, sheets) if reader == "openpyxl" else \
        check_libreoffice(workbook, sheets)
    for fault in faults[:40]:
        print(fault)
    if len(faults) > 40:
        print(f"... and {len(faults) - 40} more")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
