#!/usr/bin/env python3
"""The calculation note (--nota) written by the native program beside its --csv files: the note
must be one self-contained file (no script, no external resource), its numbers must be the data
files' numbers to four significant digits (a noise below 1e-6 of the quantity's largest magnitude
shown as 0), and headless Chromium must open it without any request and print it to PDF on A4.

The printed pages are read back with pdftotext: no page printed smaller than A4 (as a page
too wide would be), every page but the last is at least a third full, the plan is on the first page (without a project), each figure is on the page of its
section's heading, and a design note's pages carry "página N de M".

Usage: note_test.py --native PLACAS [--keep FOLDER]. With --keep, the notes and their PDFs stay
in FOLDER for a look at every page (pdftoppm -png NOTE.pdf page). Exits 77 (skipped, with the
reason) when Chromium, chromedriver, Selenium or pdftotext is missing; the checks of the file itself run
first in any case.
"""

import argparse
import base64
import csv
import html.parser
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

# Sessions whose notes are checked: the start-up plate's uniform load; several loads, among them
# one partly off the plate; a uniform 2 and a triangular -2 (a Total though they add up to 0);
# a fine grid; a plate three times as long as wide, with a patch over its corner (0, 0), a point
# load and a triangular load; the several loads again with the example project, whose note is the
# design's.
SESSIONS = [
    ("unif", "1{Enter}G{Del}{Del}{Del}{Del}{Del}{Del}unif{Enter}"),
    ("varias", "1{Enter}2{Del}2{Enter}{Del}8.5{Enter}{Del}2.5{Enter}{Del}2{Enter}{Del}1{Enter}"
               "4{Del}5{Enter}{Del}7{Enter}{Del}4{Enter}G{Del}{Del}{Del}{Del}{Del}{Del}varias{Enter}"),
    ("cero", "1{Del}2{Enter}5{Del}-2{Enter}G{Del}{Del}{Del}{Del}{Del}{Del}cero{Enter}"),
    ("fina", "D{Del}{Del}{Del}60{Enter}I{Del}{Del}{Del}40{Enter}1{Enter}G{Del}{Del}{Del}{Del}{Del}{Del}fina{Enter}"),
    ("alta", "A 3{Del}{Enter}B 9{Enter}1{Enter}2{Del}2{Enter}{Del}0{Enter}{Del}0{Enter}{Del}1{Enter}"
             "{Del}1{Enter}4{Del}5{Enter}{Del}2{Enter}{Del}6{Enter}5{Del}1{Enter}"
             "G{Del}{Del}{Del}{Del}{Del}{Del}alta{Enter}"),
    ("proyecto", "1{Enter}2{Del}2{Enter}{Del}8.5{Enter}{Del}2.5{Enter}{Del}2{Enter}{Del}1{Enter}"
                 "4{Del}5{Enter}{Del}7{Enter}{Del}4{Enter}G{Del}{Del}{Del}{Del}{Del}{Del}proyecto{Enter}"),
]
# The sessions run with the example project.
DESIGNED = {"proyecto"}
EXAMPLE_PROJECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                               "ejemplo-proyecto.toml")

# A figure and the heading of its section, which must print on one page.
FIGURES = [("2. Cargas", "Planta a escala: la placa y las cargas."),
           ("4. Reacciones en los apoyos", "Total: reacciones a lo largo"),
           ("7. Mapas del Total", "Mx (t·m/m)")]
DESIGN_FIGURES = [("D. Mapas de armadura", "As_x_inf (cm²/m)")]


class NoteReader(html.parser.HTMLParser):
    """Collects what a self-contained note must not have, and the numbers of its tables."""

    def __init__(self):
        super().__init__()
        self.faults = []
        self.values = {}    # (caso, magnitud) -> [texts of the data-valor cells]
        self.corners = {}   # (caso, esquina) -> text
        self.row = None
        self.cell = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag in ("script", "link", "iframe", "object", "embed", "img", "image", "base"):
            self.faults.append(f"a <{tag}> element")
        for name, value in attrs:
            if name.startswith("on"):
                self.faults.append(f"a script attribute {name}")
            if name in ("src", "href", "xlink:href", "action", "data") and value is not None:
                if not (value.startswith("#") or value.startswith("data:")):
                    self.faults.append(f"{tag} {name}={value!r} points out of the file")
            if name == "style" and "url(" in (value or "") and "url(#" not in value:
                self.faults.append(f"a style with an address: {value!r}")
        if tag == "tr" and "data-caso" in a:
            self.row = (a["data-caso"], a.get("data-magnitud"), a.get("data-esquina"))
        if tag == "td" and self.row is not None and "data-valor" in a:
            self.cell = ""

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            caso, magnitud, esquina = self.row
            if magnitud is not None:
                self.values.setdefault((caso, magnitud), []).append(self.cell)
            else:
                self.corners[(caso, esquina)] = self.cell
            self.cell = None
        if tag == "tr":
            self.row = None


def single(text):
    """The float a data file's shortest text stands for, exactly."""
    return struct.unpack("f", struct.pack("f", float(text)))[0]


def four_digits(value, scale=0.0):
    """A number as the note shows it, written here from its rule, not from the program's code."""
    if value == 0 or abs(value) < 1e-6 * scale:
        return "0"
    mantissa, power = ("%.3e" % value).split("e")
    power = int(power)
    sign = "-" if mantissa.startswith("-") else ""
    digits = mantissa.lstrip("-").replace(".", "")
    if power >= 4:
        whole = digits + "0" * (power - 3)
        groups = []
        while whole:
            groups.insert(0, whole[-3:])
            whole = whole[:-3]
        return sign + "\u202F".join(groups)
    if power >= -4:
        return "%.4g" % value
    digits = digits.rstrip("0") or "0"
    mantissa = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
    superscript = str.maketrans("0123456789", "⁰¹²³⁴⁵⁶⁷⁸⁹")
    return sign + mantissa + "·10⁻" + str(-power).translate(superscript)


def read_csv(path):
    with open(path, newline="", encoding="ascii") as f:
        return list(csv.reader(f))


def check_note(folder, name):
    faults = []
    raw = open(os.path.join(folder, name + ".html"), "rb").read()
    text = raw.decode("utf-8")
    if len(raw) > 2_000_000:
        faults.append(f"{name}.html has {len(raw)} bytes, more than 2 MB")
    if "@page" not in text or "A4" not in text:
        faults.append(f"{name}.html has no A4 print style")
    reader = NoteReader()
    reader.feed(text)
    faults += [f"{name}.html: {f}" for f in reader.faults]
    # The summary's extremes, the same texts.
    summary = read_csv(os.path.join(folder, name + "-resumen.csv"))
    shown = 0
    for row in summary[1:]:
        caso, magnitud = row[0], row[1]
        if magnitud == "qf":
            continue  # the load as the series gives it back is in the files alone
        cells = reader.values.get((caso, magnitud))
        if cells is None:
            faults.append(f"{name}.html: no row for caso {caso} {magnitud}")
            continue
        texts = [t for t in (row[2], row[5]) if t != ""]
        scale = max((abs(single(t)) for t in texts), default=0.0)
        expected = [four_digits(single(t), scale) for t in texts]
        if cells != expected:
            faults.append(f"{name}.html: caso {caso} {magnitud} shows {cells}, the file {expected}")
        shown += 1
    if shown == 0:
        faults.append(f"{name}.html: no extreme at all")
    # The corner forces, the reactions file's texts.
    corners = [r for r in read_csv(os.path.join(folder, name + "-reacciones.csv"))[1:]
               if r[1] == "esquina"]
    largest = {}
    for r in corners:
        largest[r[0]] = max(largest.get(r[0], 0.0), abs(single(r[5])))
    seen = {}
    for r in corners:
        index = seen.get(r[0], 0)
        seen[r[0]] = index + 1
        got = reader.corners.get((r[0], str(index)))
        expected = four_digits(single(r[5]), largest[r[0]])
        if got != expected:
            faults.append(f"{name}.html: corner {index} of caso {r[0]} shows {got}, the file "
                          f"{r[5]}, which is {expected}")
    return faults


def print_in_chromium(folder, names):
    """Opens each note in headless Chromium, fails on any request beyond the file itself, and
    prints it to NAME.pdf on A4. Returns (faults, skip reason)."""
    for tool in ("chromium", "chromedriver"):
        if shutil.which(tool) is None:
            return [], f"{tool} is not installed"
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        # Debian's Selenium is in the system's Python, which another Python on PATH may hide.
        if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != \
                os.path.realpath("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        return [], "Selenium for Python is not installed (scripts/web installs python3-selenium)"
    faults = []
    profile = tempfile.mkdtemp(prefix="placas-note-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    try:
        for name in names:
            address = "file://" + os.path.join(folder, name + ".html")
            driver.get_log("performance")
            driver.get(address)
            if driver.execute_script("return document.scripts.length") != 0:
                faults.append(f"{name}.html runs a script")
            if "Nota de cálculo" not in driver.title:
                faults.append(f"{name}.html has the title {driver.title!r}")
            for entry in driver.get_log("performance"):
                message = json.loads(entry["message"])["message"]
                if message.get("method") != "Network.requestWillBeSent":
                    continue
                url = message["params"]["request"]["url"]
                # The browser's own pages (chrome://) are no request of the note's.
                if url != address and url.split(":")[0] in ("http", "https", "ws", "wss", "ftp",
                                                            "file"):
                    faults.append(f"{name}.html made a request for {url}")
            pdf = driver.execute_cdp_cmd("Page.printToPDF", {
                "paperWidth": 8.27, "paperHeight": 11.69, "preferCSSPageSize": True,
                "printBackground": True})
            data = base64.b64decode(pdf["data"])
            with open(os.path.join(folder, name + ".pdf"), "wb") as out:
                out.write(data)
            if not data.startswith(b"%PDF") or data.count(b"/Type /Page") < 2:
                faults.append(f"{name}.pdf is no PDF of several pages")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    return faults, None


def check_pages(folder, name, designed):
    """The printed note's pages as pdftotext reads them: how full each is (the lowest text's
    bottom within the A4 page's 14 mm margins), where the plan and the figures are, and the
    running header of a design note."""
    pdf = os.path.join(folder, name + ".pdf")
    faults = []
    texts = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                           text=True, check=True).stdout.split("\f")
    boxes = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True,
                           check=True).stdout.split("<page ")[1:]
    pages = len(boxes)
    margin = 14 / 25.4 * 72
    # A page wider than A4 is printed smaller, all of it: the title, 16 pt, is then lower than
    # its 18.6 pt.
    title = re.search(r'yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">Nota<', boxes[0])
    if title is None or float(title.group(2)) - float(title.group(1)) < 18:
        faults.append(f"{name}.pdf: printed smaller than A4, its title "
                      f"{float(title.group(2)) - float(title.group(1)) if title else 0:.1f} pt "
                      "high")
    for number, page in enumerate(boxes, 1):
        height = float(re.search(r'height="([0-9.]+)"', page).group(1))
        bottoms = [float(y) for y in re.findall(r'yMax="([0-9.]+)"', page)]
        full = (max(bottoms, default=margin) - margin) / (height - 2 * margin)
        if number < pages and full < 1 / 3:
            faults.append(f"{name}.pdf: page {number} of {pages} is {full:.0%} full")
        if designed and f"página {number} de {pages}" not in texts[number - 1]:
            faults.append(f"{name}.pdf: page {number} has no \"página {number} de {pages}\"")

    def page_of(text):
        return next((n for n, t in enumerate(texts[:pages], 1) if text in t), None)

    if not designed and page_of("Planta a escala") != 1:
        faults.append(f"{name}.pdf: the plan is on page {page_of('Planta a escala')}, not 1")
    for heading, figure in FIGURES + (DESIGN_FIGURES if designed else []):
        if page_of(heading) is None or page_of(heading) != page_of(figure):
            faults.append(f"{name}.pdf: {heading!r} is on page {page_of(heading)}, its figure "
                          f"{figure!r} on page {page_of(figure)}")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--keep")
    args = parser.parse_args()
    folder = args.keep or tempfile.mkdtemp(prefix="placas-notes-")
    os.makedirs(folder, exist_ok=True)
    folder = os.path.abspath(folder)
    faults = []
    for name, keys in SESSIONS:
        script = os.path.join(folder, name + "-teclas.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write(keys)
        project = ["--proyecto", os.path.abspath(EXAMPLE_PROJECT)] if name in DESIGNED else []
        run = subprocess.run([args.native, "--headless", "--keys", script, "--csv", "--nota"] +
                             project, cwd=folder, capture_output=True, timeout=300)
        if run.returncode != 0:
            faults.append(f"{name}: the program ended with {run.returncode}: {run.stderr!r}")
            continue
        faults += check_note(folder, name)
    chromium_faults, skipped = print_in_chromium(folder, [n for n, _ in SESSIONS])
    faults += chromium_faults
    if not skipped and shutil.which("pdftotext") is None:
        skipped = "pdftotext is not installed (scripts/web installs poppler-utils)"
    elif not skipped:
        for name, _ in SESSIONS:
            faults += check_pages(folder, name, name in DESIGNED)
    for fault in faults:
        print(fault)
    if not args.keep:
        shutil.rmtree(folder, ignore_errors=True)
    if faults:
        return 1
    if skipped:
        print(f"skipped: {skipped}")
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
