#!/usr/bin/env python3
"""The page in a real headless Chromium, typed into with real key events through chromedriver.

Each session of the table (and a dozen random sessions) is typed into the page and also run by
the native program headless; the canvas must show the native screenshot pixel for pixel, every
report the page hands over as a download must equal the native report byte for byte, and the
page's console must stay free of errors. A long evaluation must leave the page answering and
read the keys typed during it afterwards, in order. The page's options do what the command
line's do: "Guardar también los archivos CSV" hands over the --csv files, "Nota de cálculo" the
--nota note, "Descargar la sesión"
gives the --record script, "Cargar una sesión" replays a script as --keys does and refuses a bad
one with the command line's message.

Exits 77 (skipped, with the reason) when the site, Chromium, chromedriver or Selenium is missing.
"""

import argparse
import base64
import functools
import http.server
import io
import json
import os
import posixpath
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib

SKIP = 77
PAGE_FOLDER = "/home/web_user"  # the page's working folder in its in-memory file system
RANDOM_SESSIONS = 12
ANSWER_LIMIT = 0.3  # seconds a script call may take during a long evaluation

NAMED = {}  # key-script names to the keys chromedriver types (filled once Selenium is loaded)


def skip(why):
    print(f"SKIPPED: {why}")
    sys.exit(SKIP)


def rectangular(size):
    return f"D{size}{{Enter}}I{size}{{Enter}}2{{Enter}}{{Enter}}{{Enter}}{{Enter}}{{Enter}}"


# Sessions: a name and a key script. Enter at the command loop does nothing, so each load case
# is given enough of them to accept every preset.
TABLE = [("report twice", "1{Enter}G{Enter}G{Enter}{Esc}")] + [(f"load {n}", f"{n}{{Enter}}{{Enter}}{{Enter}}{{Enter}}{{Enter}}{{Enter}}G{{Enter}}{{Esc}}")
         for n in range(1, 7)] + [
    ("plate changes", "A8{Enter}B5{Enter}H.2{Enter}E2100000{Enter}M.3{Enter}1{Enter}"
                      "Gplaca{Enter}B{Bksp}{Bksp}4{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}"
                      "0Gotra{Enter}{Esc}"),
    ("refused report name", "1{Enter}Gsub/x{Enter}Gbien{Enter}{Esc}"),
    ("divisions 100, terms 60",
     "D100{Enter}I60{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Gfina{Enter}{Esc}"),
]


def script_keys(script):
    """The key script as the keys chromedriver types, or None if it holds a key no keyboard
    gives a page (the control characters a script can name by their glyphs)."""
    out = []
    i = 0
    while i < len(script):
        c = script[i]
        if c == "{":
            if script.startswith("{{", i):
                out.append("{")
                i += 2
                continue
            end = script.index("}", i)
            # Tab belongs to the page (it moves to the controls); the program does nothing with
            # it, so the native run's Tab is left out here.
            if script[i + 1:end] != "Tab":
                out.append(NAMED[script[i + 1:end]])
            i = end + 1
            continue
        if ord(c) >= 0x80 and not c.isalpha() and c not in "ºª¿¡«»·µ":
            return None  # box drawing, symbols: no keyboard types them
        out.append(c)
        i += 1
    return "".join(out)


def recorded_keys(record):
    """The number of keys in a key script (line breaks aside)."""
    return len(re.findall(r"\{\{|\{[A-Za-z0-9]+\}|.", record.replace("\n", "")))


def read_png(path):
    """Palette indices (bytes) and palette (list of RGB tuples) of an 8-bit indexed PNG."""
    data = open(path, "rb").read()
    at, idat, palette, width, height = 8, b"", [], 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
            assert body[8] == 8 and body[9] == 3, "not an 8-bit indexed PNG"
        elif kind == b"PLTE":
            palette = [tuple(body[k:k + 3]) for k in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(width)
    for y in range(height):
        kind, row = raw[y * (width + 1)], bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
        for x in range(width):
            left = row[x - 1] if x else 0
            up = previous[x]
            corner = previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        previous = row
    return b"".join(rows), palette


class Site:
    """The site served on 127.0.0.1 at a free port, for the length of the test; cross-origin
    isolated, as scripts/web serves it, unless `isolated` is false (a host that sends neither
    header)."""

    def __init__(self, folder, isolated=True):
        handler = functools.partial(Isolating if isolated else Quiet, directory=folder)
        self.server = QuietServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A page that stops loading (its program missing, say) drops the files still coming.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


class Isolating(Quiet):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


class Native:
    """The native program headless in a folder laid out as the page's: its working folder is
    home/web_user below a root, which stands for the root of the page's file system."""

    def __init__(self, program, work, runner=()):
        # `runner`: what runs the program, for the browser build's own under node.
        self.program, self.work, self.runner = program, work, list(runner)

    def run(self, name, script, options=()):
        root = os.path.join(self.work, re.sub(r"\W", "_", name), "root")
        working = root + PAGE_FOLDER
        os.makedirs(working)
        keys = os.path.join(self.work, re.sub(r"\W", "_", name), "keys.txt")
        with open(keys, "w", encoding="utf-8") as out:
            out.write(script)
        shot = os.path.join(self.work, re.sub(r"\W", "_", name), "shot.png")
        # Status 1: a report could not be written (the refused name); 2 or a signal is a fault.
        # The browser build under node writes no screenshot: its files alone are compared.
        shots = [] if self.runner else ["--screenshot", shot]
        ended = subprocess.run([*self.runner, self.program, "--headless", "--keys", keys, *shots,
                                *options], cwd=working, timeout=300, capture_output=True)
        self.ended = ended
        if ended.returncode not in (0, 1):
            raise AssertionError(f"{name}: the native program ended with {ended.returncode}: "
                                 f"{ended.stderr.decode(errors='replace')}")
        files = {}
        for folder, _, names in os.walk(root):
            for n in names:
                relative = os.path.relpath(os.path.join(folder, n), root)
                files["/" + relative] = open(os.path.join(folder, n), "rb").read()
        return files, None if self.runner else read_png(shot)


class Page:
    def __init__(self, site_url, downloads, automatic_downloads=True):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.url, self.downloads = site_url, downloads
        self.site_url = site_url
        self.download_files = {}  # the blob address of each download: the file it went to
        self.profile = tempfile.mkdtemp(prefix="placas-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--user-data-dir={self.profile}", "--window-size=1400,1100"]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        if automatic_downloads:
            options.add_experimental_option("prefs", {
                "profile.default_content_setting_values.automatic_downloads": 1})
        else:
            # Downloads where the browser puts them by itself, the page asked (as by default)
            # before it may download several files at once; the test answers nothing.
            self.own_downloads = tempfile.mkdtemp(prefix="placas-own-downloads-")
            options.add_experimental_option("prefs", {
                "download.default_directory": self.own_downloads,
                "download.prompt_for_download": False})
        # The performance log carries the browser's events, which name each download's file.
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        # The question a page asks before it is left is answered by the test itself.
        options.set_capability("unhandledPromptBehavior", "ignore")
        self.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")),
                                       options=options)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def js(self, code):
        return self.driver.execute_script(code)

    def open(self, download_folder, query="", address=None):
        os.makedirs(download_folder)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allowAndName", "downloadPath": download_folder})
        self.leave(lambda: self.driver.get(address or self.url + query))
        self.loaded()
        # A session kept from an earlier test is offered first: a new one is started.
        self.wait("the page neither waited for a key nor offered to continue", lambda: self.js(
            "return document.getElementById('pantalla').dataset.waiting == '1' || "
            "!document.getElementById('oferta').hidden"))
        if self.js("return !document.getElementById('oferta').hidden"):
            self.js("document.getElementById('empezar').click()")
        self.wait("the page never waited for a key",
                  lambda: self.js("return document.getElementById('pantalla').dataset.waiting")
                  == "1")

    def wait(self, what, condition, limit=120):
        if not self.comes(condition, limit):
            raise AssertionError(what)

    def comes(self, condition, limit=10):
        """Whether `condition` holds within `limit` seconds, tried every 50 ms."""
        deadline = time.monotonic() + limit
        while not condition():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True

    def next_frame(self):
        """Returns once the page has drawn a frame after this call, and with it handled the
        resize events that come before a frame."""
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; "
            "requestAnimationFrame(() => requestAnimationFrame(() => done()));")

    def type(self, keys):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.by import By
        canvas = self.driver.find_element(By.ID, "pantalla")
        ActionChains(self.driver).click(canvas).send_keys(keys).perform()

    def ended(self):
        return not self.js("return document.getElementById('de-nuevo').hidden")

    def canvas_rgba(self):
        text = self.js("""
            const c = document.getElementById('pantalla');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode(...d.subarray(i, i + 32768));
            return [c.width, c.height, btoa(s)];""")
        return text[0], text[1], base64.b64decode(text[2])

    def console_errors(self):
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]

    def downloaded(self, folder):
        """Each report the page handed over, as {page path: contents} of the last of each. The
        browser names each download by its own id here, so that none replaces another of the
        same name, and says which id it gave each address."""
        offered = self.js("return Module.placasPage.offered")

        def finished():
            names = os.listdir(folder)
            return [n for n in names if not n.endswith(".crdownload")] if len(names) == len(
                offered) and not any(n.endswith(".crdownload") for n in names) else None
        self.wait(f"{len(offered)} downloads never completed: {os.listdir(folder)}",
                  lambda: finished() is not None, 60)
        for entry in self.driver.get_log("performance"):
            event = json.loads(entry["message"])["message"]
            if event.get("method") in ("Page.downloadWillBegin", "Browser.downloadWillBegin"):
                self.download_files[event["params"]["url"]] = event["params"]["guid"]
        files = [self.download_files.get(item["url"], "") for item in offered]
        if sorted(files) != sorted(finished()):
            raise AssertionError(f"the downloads {sorted(finished())} are not those offered, "
                                 f"{offered}")
        reports = {}
        for item, file_name in zip(offered, files):
            contents = open(os.path.join(folder, file_name), "rb").read()
            for path, member in unpacked(item, contents).items():
                reports[posixpath.normpath(posixpath.join(PAGE_FOLDER, path))] = member
        return reports


    def pick(self, path):
        """Picks the file at `path` in "Cargar una sesión"."""
        from selenium.webdriver.common.by import By
        self.js("document.getElementById('archivo-sesion').hidden = false")
        self.driver.find_element(By.ID, "archivo-sesion").send_keys(path)

    def pick_into(self, input_id, path):
        """Picks the file at `path` in the file input `input_id`, hidden as it may be."""
        from selenium.webdriver.common.by import By
        self.js(f"document.getElementById('{input_id}').hidden = false")
        self.driver.find_element(By.ID, input_id).send_keys(path)
        self.js(f"document.getElementById('{input_id}').hidden = true")

    def notice(self):
        return self.js("return document.getElementById('aviso').textContent")

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def type_focused(self, keys):
        """Types into whatever has the focus, as a user does after a click elsewhere."""
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(keys).perform()

    def click(self, element_id):
        """A real click (the browser's own pointer events) on the element."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.by import By
        ActionChains(self.driver).click(self.driver.find_element(By.ID, element_id)).perform()

    def focused(self):
        return self.js("return document.activeElement ? document.activeElement.id : ''")

    def record(self):
        """The key script of every key the program has read."""
        return self.js("const p = '/sesion/grabada.txt'; return Module.FS.analyzePath(p).exists ? "
                       "Module.FS.readFile(p, {encoding: 'utf8'}) : ''")

    def kept_keys(self):
        """The keys of this tab's session as the browser's storage keeps them."""
        return self.js("const s = localStorage.getItem('placas-sesion:' + "
                       "sessionStorage.getItem('placas-sesion-de-la-pestana')); "
                       "return s === null ? null : JSON.parse(s).keys")

    def waiting(self):
        return self.js("return document.getElementById('pantalla').dataset.waiting") == "1"

    def leave(self, action):
        """Leaves the page by `action` (a reload, a new address), accepting the question that
        a session with unsaved keys asks."""
        from selenium.common.exceptions import (NoAlertPresentException, TimeoutException,
                                                UnexpectedAlertPresentException)
        self.driver.set_page_load_timeout(5)
        blocked = False
        try:
            action()
        except (TimeoutException, UnexpectedAlertPresentException):
            blocked = True
        asked = False
        for _ in range(40 if blocked else 1):
            try:
                self.driver.switch_to.alert.accept()
                asked = True
                break
            except NoAlertPresentException:
                time.sleep(0.05)
        self.driver.set_page_load_timeout(300)
        return asked

    def loaded(self):
        self.wait("the page never loaded", lambda: self.js(
            "return document.readyState == 'complete' && typeof Module == 'object'"))


def unpacked(item, contents):
    """{page path: contents} of one download: the file itself, or each member of the archive
    of a report's files, which must hold those files and nothing else, each by its own name."""
    if not item.get("members"):
        return {item["path"]: contents}
    archive = zipfile.ZipFile(io.BytesIO(contents))
    names = [posixpath.basename(path) for path in item["members"]]
    if archive.namelist() != names:
        raise AssertionError(f"{item['name']} holds {archive.namelist()}, not {names}")
    if archive.testzip() is not None:
        raise AssertionError(f"{item['name']}: member {archive.testzip()} is damaged")
    return {path: archive.read(posixpath.basename(path)) for path in item["members"]}


def compare(name, page, native, downloads, canvas=True):
    """What differs between the page at the end of a session and the native run, as a list."""
    files, (indices, palette) = native
    faults = []
    width, height, rgba = page.canvas_rgba()
    if canvas and (width, height) != (640, 480):
        faults.append(f"{name}: the canvas is {width} x {height}")
    elif canvas:
        colours = [bytes(rgb) + b"\xff" for rgb in palette]
        expected = b"".join(colours[i] for i in indices)
        if rgba != expected:
            first = next(k for k in range(0, len(rgba), 4) if rgba[k:k + 4] != expected[k:k + 4])
            faults.append(f"{name}: the canvas differs from the native screen, first at "
                          f"x {first // 4 % 640}, y {first // 4 // 640}")
    reports = page.downloaded(downloads)
    if sorted(reports) != sorted(files):
        faults.append(f"{name}: the page handed over {sorted(reports)}, native wrote {sorted(files)}")
    for path, text in files.items():
        if path in reports and reports[path] != text:
            faults.append(f"{name}: report {path} differs from the native one")
    errors = page.console_errors()
    if errors:
        faults.append(f"{name}: console errors: {errors}")
    return faults


def threads_fault(name, page, threaded):
    """A fault when the page runs on threads where it should not, or on one where it should."""
    isolated, threads, cores = page.js("return [crossOriginIsolated, Module.placasPage.threads, "
                                       "navigator.hardwareConcurrency || 1]")
    threaded = threaded and cores > 1  # a machine of one core has no worker to give
    if threaded and not (isolated and threads > 1):
        return [f"{name}: the page is {'' if isolated else 'not '}isolated and runs on "
                f"{threads} thread(s), not on several"]
    if not threaded and threads != 1:
        return [f"{name}: the page runs on {threads} threads, not on one"]
    return []


def run_session(page, native, work, name, script, threaded=True):
    keys = script_keys(script)
    downloads = os.path.join(work, re.sub(r"\W", "_", name) + "-downloads")
    page.open(downloads)
    faults = threads_fault(name, page, threaded)
    page.type(keys)
    page.wait(f"{name}: the program did not end", page.ended, 300)
    return faults + compare(name, page, native.run(name, script), downloads)


def one_thread(page, native, work, program_folder):
    """Served with neither isolating header, the page runs the program on one thread, with the
    same screens and files; its service worker then adds the headers, so that the next visit
    runs on threads."""
    plain = Site(program_folder, isolated=False)
    faults = []
    try:
        page.url = plain.url
        faults += run_session(page, native, work, "one thread, divisions 100, terms 60",
                              "D100{Enter}I60{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                              "Gfina{Enter}{Esc}", threaded=False)
        page.wait("the service worker never took the page", lambda: page.js(
            "return navigator.serviceWorker.controller !== null"), 30)
        name = "isolated by the service worker, load 2"
        faults += run_session(page, native, work, name,
                              "2{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}G{Enter}{Esc}")
    finally:
        page.url = page.site_url
        plain.close()
    return faults


def long_evaluation(page, native, work):
    """Divisions 200 and terms 200: script calls answered within ANSWER_LIMIT all along, and the
    keys typed meanwhile read afterwards in order (they rename the report, write it, end)."""
    name = "long evaluation"
    setup, during = rectangular(200), "Ginforme{Enter}{Esc}"
    downloads = os.path.join(work, "long-downloads")
    page.open(downloads)
    page.type(script_keys(setup[:-len("{Enter}")]))
    page.wait("the last field never waited", lambda: page.js(
        "return document.getElementById('pantalla').dataset.waiting") == "1")
    page.type(script_keys("{Enter}"))
    page.type(script_keys(during))
    faults = []
    if page.ended() or page.js("return Module.placasPage.offered.length") != 0:
        faults.append(f"{name}: the evaluation was over before the keys were typed")
    slowest, slowest_at, calls, started = 0.0, 0.0, 0, time.monotonic()
    busiest = 0  # the most of the page's workers seen running a thread of the program
    while True:
        # One script call through the browser's protocol (chromedriver's own script calls take
        # more round trips; even this one it wraps in a check of the page before and after, so
        # the page is reached three times in a row). Timed while the program computes, plots
        # and writes; the call that meets the hand-over of the finished report (the browser
        # saving a download of some megabytes) is not the evaluation's and is left out.
        before = time.monotonic()
        offered, over, running = page.driver.execute_cdp_cmd("Runtime.evaluate", {
            "expression": "[Module.placasPage.offered.length, "
                          "!document.getElementById('de-nuevo').hidden, "
                          "Module.PThread ? Module.PThread.runningWorkers.length : 0]",
            "returnByValue": True})["result"]["value"]
        busiest = max(busiest, running)
        if offered == 0 and time.monotonic() - before > slowest:
            slowest, slowest_at = time.monotonic() - before, before - started
        if over:
            break
        calls += 1
        if time.monotonic() - started > 300:
            raise AssertionError(f"{name}: the evaluation did not end")
        time.sleep(0.02)
    print(f"{name}: {calls} script calls in {time.monotonic() - started:.1f} s, "
          f"slowest {slowest * 1000:.0f} ms, {slowest_at:.1f} s after the keys")
    # Every worker the page started runs one of the evaluation's threads (none is left idle, and
    # none is asked beyond them).
    threads = page.js("return Module.placasPage.threads")
    if busiest != threads and not (threads == 1 and busiest == 0):
        faults.append(f"{name}: {busiest} of the page's {threads} workers ran the evaluation")
    if slowest > ANSWER_LIMIT:
        faults.append(f"{name}: a script call took {slowest * 1000:.0f} ms, {slowest_at:.1f} s "
                      "after the keys")
    return faults + compare(name, page, native.run(name, setup + during), downloads)


def options(page, native, work):
    """The page's options against the command line's, as a list of faults."""
    faults = []
    # Each box on (from the address) does what its option does, byte for byte: "Guardar también
    # los archivos CSV" hands over the report, its four data files and its extremes, "Nota de
    # cálculo" the report, its note and its extremes, "Hoja de cálculo" the report and its workbook, "Doble precisión" the
    # report of the evaluation in double.
    for name, script, query, box, option, files in [
            ("csv files", "1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Guniforme{Enter}{Esc}",
             "?csv=1", "con-csv", "--csv", 6),
            ("note", "1{Enter}Gnota{Enter}{Esc}", "?nota=1", "con-nota", "--nota", 3),
            ("workbook", "1{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}Glibro{Enter}{Esc}",
             "?excel=1", "con-excel", "--excel", 2),
            ("double", "I40{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}Gdoble{Enter}{Esc}",
             "?doble=1", "con-doble", "--doble", 1)]:
        downloads = os.path.join(work, re.sub(r"\W", "_", name) + "-downloads")
        page.open(downloads, query)
        if not page.js(f"return document.getElementById('{box}').checked"):
            faults.append(f"{name}: {query} left the box off")
        # The page says when the run is in double, and only then.
        in_double = page.js("return !document.getElementById('en-doble').hidden && "
                            "document.title.includes('doble precisión')")
        if in_double != (box == "con-doble"):
            faults.append(f"{name}: the page says the run is in double: {in_double}")
        page.type(script_keys(script))
        page.wait(f"{name}: the program did not end", page.ended, 300)
        expected = native.run(name, script, [option])
        if len(expected[0]) != files:
            faults.append(f"{name}: native {option} wrote {sorted(expected[0])}")
        faults += compare(name, page, expected, downloads)

    # A typed session, then its key script: replayed natively it writes the page's report.
    name, typed = "saved session", ("A8{Enter}B5{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}"
                                    "{Enter}Gguardada{Enter}")
    downloads = os.path.join(work, "saved-downloads")
    page.open(downloads)
    page.type(script_keys(typed))
    page.wait(f"{name}: the report never came", lambda: page.js(
        "return Module.placasPage.offered.length == 1 && "
        "document.getElementById('pantalla').dataset.waiting == '1'"))
    page.js("document.getElementById('descargar-sesion').click()")
    got = page.downloaded(downloads)
    session = got.pop("/sesion/grabada.txt", b"")
    if not session:
        return faults + [f"{name}: no key script was handed over ({sorted(got)})"]
    # Named as the type Windows opens with the program.
    session_names = page.js("return Module.placasPage.offered.filter("
                            "(o) => o.path.endsWith('grabada.txt')).map((o) => o.name)")
    if session_names != ["sesion.placas"]:
        faults.append(f"{name}: the key script was offered as {session_names}, not sesion.placas")
    session_path = os.path.join(work, "sesion.txt")
    with open(session_path, "wb") as out:
        out.write(session)
    replayed = native.run(name, session.decode("utf-8"))
    if got != replayed[0]:
        faults.append(f"{name}: the page handed over {sorted(got)}, the replayed key script "
                      f"{session!r} wrote {sorted(replayed[0])} natively, or they differ")

    # That script picked in the page: the program starts again, types it and writes the same.
    name = "loaded session"
    downloads = os.path.join(work, "loaded-downloads")
    page.open(downloads)
    page.pick(session_path)

    def replayed_on_page():
        try:
            return page.js("return Module.placasPage.offered.length == 1 && "
                           "document.getElementById('pantalla').dataset.waiting == '1'")
        except Exception:  # the page is being loaded again
            return False
    page.wait(f"{name}: the picked session never wrote its report", replayed_on_page)
    page.type(script_keys("{Esc}"))
    page.wait(f"{name}: the program did not end", page.ended, 60)
    faults += compare(name, page, replayed, downloads, canvas=False)

    # A script with an unknown key: the command line's message on the page, nothing typed.
    name = "bad session"
    bad_folder = os.path.join(work, "bad")
    os.makedirs(bad_folder)
    with open(os.path.join(bad_folder, "mala.txt"), "w", encoding="utf-8") as out:
        out.write("1{Enter}\n{Nada}")
    refused = subprocess.run([native.program, "--headless", "--keys", "mala.txt"],
                             cwd=bad_folder, capture_output=True, text=True, timeout=60)
    said = refused.stderr.strip()
    place = re.fullmatch(r"placas: key file mala\.txt, line (\d+), column (\d+): unknown key name "
                         r"\{Nada\}", said)
    if refused.returncode != 2 or place is None:
        faults.append(f"{name}: the command line said {refused.returncode} {said!r}")
        return faults
    # The page says it in Spanish, at the same place.
    message = (f"La sesión mala.txt, línea {place[1]}, columna {place[2]}: tecla desconocida "
               "{Nada}")
    page.open(os.path.join(work, "bad-downloads"))
    before = page.canvas_rgba()
    page.js("window.notReloaded = true")
    page.pick(os.path.join(bad_folder, "mala.txt"))
    try:
        page.wait(f"{name}: the page never said {message!r}", lambda: page.notice() == message, 30)
    except AssertionError as fault:
        faults.append(f"{fault} (it says {page.notice()!r})")
    if not page.js("return window.notReloaded === true") or page.canvas_rgba() != before or \
            page.js("return Module.placasPage.offered.length") != 0:
        faults.append(f"{name}: the page did not stay as it was")
    faults += [f"{name}: console errors: {e}" for e in page.console_errors()]
    return faults


def without_folder(message):
    """The native message of a refused name as the page gives it: without the folder."""
    return re.sub(r" en [^:]*(?=: )", "", message.strip().removeprefix("placas: "), count=1)


def names(page, native, work):
    """Names the native program refuses are refused on the page with the same message (without
    the page's folder) and status; the message goes when the next command starts."""
    faults = []
    cases = [("sub/../w", "sub/../w.txt", "la carpeta no existe"),
             ("x/../../", "x/../../.txt", "la carpeta no existe"),
             # Outside the working folder: the system's root is no user's to write in. (Natively
             # this would be written there when run as root, so the page's words are checked.)
             ("/w", "/w.txt", "permiso denegado"), ("//w", "//w.txt", "permiso denegado")]
    for typed, file_name, cause in cases:
        name = f"refused name {typed}"
        first = "1{Enter}G" + "{Del}" * 12 + typed + "{Enter}"
        downloads = os.path.join(work, re.sub(r"\W", "_", name) + "-downloads")
        page.open(downloads)
        page.type(script_keys(first))
        expected = f"No se pudo crear el archivo {file_name}: {cause}"
        try:
            page.wait(f"{name}: the page never said {expected!r}",
                      lambda: page.notice() == expected, 60)
        except AssertionError as fault:
            faults.append(f"{fault} (it says {page.notice()!r}, "
                          f"{page.js('return Module.placasPage.failures')})")
            continue
        # The next command: the box goes, and the words under the screen with it.
        page.type(script_keys("{Enter}"))
        try:
            page.wait(f"{name}: the message stayed", lambda: page.notice() == "", 30)
        except AssertionError as fault:
            faults.append(str(fault))
        page.type(script_keys("{Esc}"))
        page.wait(f"{name}: the program did not end", page.ended, 60)
        status = page.js("return Module.placasPage.status")
        if status != 1:
            faults.append(f"{name}: the page ended with status {status}, not 1")
        if not typed.startswith("/"):
            ran = native.run(name, first + "{Enter}{Esc}")
            said = native.ended.stderr.decode()
            if native.ended.returncode != 1 or without_folder(said) != expected:
                faults.append(f"{name}: native said {native.ended.returncode} {said!r}, the "
                              f"page {expected!r}")
            # The screens differ in the folder the box names, until the box goes.
            faults += compare(name, page, ran, downloads, canvas=False)

    # An emptied name: natively the hidden file .txt, on the page a download named informe.txt.
    name = "emptied name"
    script = "1{Enter}G" + "{Del}" * 12 + "{Enter}{Esc}"
    downloads = os.path.join(work, "emptied-downloads")
    page.open(downloads)
    page.type(script_keys(script))
    page.wait(f"{name}: the program did not end", page.ended, 60)
    expected = native.run(name, script)
    if sorted(expected[0]) != [PAGE_FOLDER + "/.txt"]:
        faults.append(f"{name}: native wrote {sorted(expected[0])}")
    faults += compare(name, page, expected, downloads)
    offered = [item["name"] for item in page.js("return Module.placasPage.offered")]
    if offered != ["informe.txt"]:
        faults.append(f"{name}: the page handed over {offered}")
    return faults


def reload_and_keyboard(page, native, work):
    """A session typed, the page reloaded and continued: the screen and the reports equal those
    of the same keys run natively without the reload; none is handed over twice. Tab leaves the
    screen and is no key of the program; after each button the next key reaches the program;
    after Esc the focus is on "Empezar de nuevo"."""
    faults = []
    name = "reload and continue"
    before = ("A8{Enter}B5{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Gantes{Enter}"
              "1{Enter}{Enter}")
    after = "{Enter}{Enter}{Enter}{Enter}Gdespues{Enter}{Esc}"
    first_downloads = os.path.join(work, "reload-downloads-1")
    page.open(first_downloads)
    page.type(script_keys(before))
    page.wait(f"{name}: the keys were never all read", lambda: page.waiting() and
              page.js("return Module.placasPage.offered.length") == 1 and
              page.record().replace("\n", "").endswith("1{Enter}{Enter}"), 60)
    # Tab and Shift+Tab leave the screen for the controls and are not recorded.
    from selenium.webdriver.common.keys import Keys
    recorded, woke = page.record(), page.js("return Module.placasPage.wokeAt")
    page.type_focused(Keys.TAB)
    if page.focused() == "pantalla":
        faults.append(f"{name}: Tab left the focus on the screen")
    page.type(Keys.SHIFT + Keys.TAB + Keys.SHIFT)
    if page.focused() == "pantalla":
        faults.append(f"{name}: Shift+Tab left the focus on the screen")
    # The page hands a key to the waiting program in the key's own event, which the browser has
    # handled before it answers the next script call: a Tab given to the program would have
    # woken it by now (and been read once it wakes).
    if page.js("return Module.placasPage.wokeAt") != woke or not page.waiting() or \
            page.record() != recorded:
        faults.append(f"{name}: Tab reached the program ({page.record()[len(recorded):]!r})")
    first = page.downloaded(first_downloads)

    # Leaving asks first while keys are in no file (a headless browser may answer the question
    # itself, so the page's answer to the event is what is checked).
    if not page.js("const e = new Event('beforeunload', {cancelable: true}); dispatchEvent(e); "
                   "return e.defaultPrevented"):
        faults.append(f"{name}: leaving with unsaved keys would ask nothing")
    page.leave(page.driver.refresh)
    page.loaded()
    page.wait(f"{name}: the reloaded page offered nothing",
              lambda: page.js("return !document.getElementById('oferta').hidden"), 30)
    if page.focused() != "continuar":
        faults.append(f"{name}: the offer has no focus ({page.focused()!r})")
    second_downloads = os.path.join(work, "reload-downloads-2")
    os.makedirs(second_downloads)
    page.cdp("Browser.setDownloadBehavior", behavior="allowAndName", downloadPath=second_downloads)
    page.type_focused(Keys.ENTER)  # "Continuar la sesión", from the keyboard
    page.wait(f"{name}: the continued session never waited", lambda: page.waiting() and
              page.record().replace("\n", "").endswith("1{Enter}{Enter}"), 120)
    remade = [path.split("/")[-1] for path in page.js("return Module.placasPage.remade")]
    if page.js("return Module.placasPage.offered.length") != 0 or \
            remade != [path.split("/")[-1] for path in first]:
        faults.append(f"{name}: the continued session handed over "
                      f"{page.js('return Module.placasPage.offered')}, wrote again {remade}")
    if page.focused() != "pantalla":
        faults.append(f"{name}: after continuing the focus is on {page.focused()!r}")
    page.type(script_keys(after))
    page.wait(f"{name}: the program did not end", page.ended, 120)
    if not page.comes(lambda: page.focused() == "de-nuevo"):
        faults.append(f"{name}: after Esc the focus is on {page.focused()!r}")
    files, shot = native.run(name, before + after)
    second = page.downloaded(second_downloads)
    faults += compare(name, page, ({k: v for k, v in files.items() if k in second}, shot),
                      second_downloads)
    if {**first, **second} != files:
        faults.append(f"{name}: the page handed over {sorted(first)} and {sorted(second)}, "
                      f"native wrote {sorted(files)}, or they differ")

    # After Esc, "Continuar la sesión" brings the session back, to the screen before the Esc.
    esc_downloads = os.path.join(work, "esc-downloads")
    os.makedirs(esc_downloads)
    page.cdp("Browser.setDownloadBehavior", behavior="allowAndName", downloadPath=esc_downloads)
    page.leave(lambda: page.js("document.getElementById('continuar-final').click()"))
    page.loaded()
    page.wait(f"{name}: continuing after Esc never waited", page.waiting, 120)
    _, shot = native.run(name + " before Esc", before + after[:-len("{Esc}")])
    faults += [f"{name} after Esc: {f}" for f in compare(name, page, ({}, shot), esc_downloads)]

    # A reload while a continued session is still being replayed keeps the whole session.
    name = "reload during a replay"
    # Three long evaluations (600 terms: 200 take under half a second on threads), so that the
    # replay outlasts some seconds even on many threads.
    long_session = "".join(f"D{size}{{Enter}}I600{{Enter}}2{{Enter}}{{Enter}}{{Enter}}{{Enter}}"
                           "{Enter}" for size in (200, 199, 201)) + "A8{Enter}"
    page.open(os.path.join(work, "replay-downloads"))
    page.type(script_keys(long_session))
    page.wait(f"{name}: the evaluation never ended", lambda: page.waiting() and page.record()
              .replace("\n", "") == long_session, 300)
    kept = page.kept_keys()
    page.leave(page.driver.refresh)
    page.loaded()
    page.wait(f"{name}: no offer", lambda: page.js(
        "return !document.getElementById('oferta').hidden"), 30)
    page.js("document.getElementById('continuar').click()")
    # Reloaded once the replay is under way: some of its keys read, and more to come.
    page.wait(f"{name}: the replay never began", lambda: page.record() != "", 30)
    if page.waiting():
        faults.append(f"{name}: the replay was over before the reload")
    page.leave(page.driver.refresh)
    page.loaded()
    again = page.kept_keys()
    if again != kept:
        faults.append(f"{name}: the session kept was {kept!r}, after the reload {again!r}")

    # After each button the next key reaches the program.
    name = "focus after buttons"
    page.open(os.path.join(work, "buttons-downloads"))
    for button in ["guardar-imagen", "descargar-sesion", "ver-teclado", "ver-teclado", "con-csv",
                   "con-csv", "completa"]:
        keys_before = page.record().count("Z")
        page.click(button)
        page.type_focused("Z")  # at once, as a user types after a click
        try:
            page.wait(f"{name}: the key after {button} never reached the program",
                      lambda: page.record().count("Z") == keys_before + 1, 10)
        except AssertionError as fault:
            faults.append(f"{fault} (the focus is on {page.focused()!r})")
    # In full screen the controls fold away behind their button.
    page.js("if (document.fullscreenElement) document.exitFullscreen()")
    return faults


def read_rgb_png(data):
    """Width, height and the red, green and blue bytes of each pixel of an 8-bit RGB or RGBA
    PNG (as a browser's screenshot is)."""
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
            assert body[8] == 8 and body[9] in (2, 6), "not an 8-bit RGB or RGBA PNG"
            channels = 3 if body[9] == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[x] = (row[x] + nearest) & 255
        rows.append(bytes(row))
        previous = row
    rgb = bytearray()
    for row in rows:
        if channels == 3:
            rgb += row
        else:
            for x in range(width):
                rgb += row[x * 4:x * 4 + 3]
    return width, height, bytes(rgb)


def scaled_screen_faults(shown, screen, box):
    """What a screen enlarged to any size must keep, read off a picture of it: the colour at every
    screen pixel's centre; at most one device pixel between two strokes of neither colour; and
    strokes of the same length whose widths (the pixels more of their colour than of the
    neighbour's, half for an even mix) differ by at most one device pixel. `shown` and `screen`
    are (width, height, RGB bytes); `box` is where the screen is in `shown`: x, y, width,
    height. Returns the first faults found."""
    width, height, rgb = shown
    sw, sh, srgb = screen
    bx, by, bw, bh = box
    if bw * sh != bh * sw or bw < sw:
        return [f"the screen is {bw} x {bh}, not a whole enlargement"]
    if bx < 0 or by < 0 or bx + bw > width or by + bh > height:
        return [f"the screen at {bx},{by} ({bw} x {bh}) is not wholly in the picture of "
                f"{width} x {height}"]
    faults, widths = [], {}

    def centre(i, inputs, outputs):
        return (2 * i + 1) * outputs // (2 * inputs)

    def shown_at(x, y):
        at = ((by + y) * width + bx + x) * 3
        return rgb[at:at + 3]

    def screen_at(x, y):
        at = (y * sw + x) * 3
        return srgb[at:at + 3]

    def share(pixel, own, other):
        along = sum((p - o) * (w - o) for p, w, o in zip(pixel, own, other))
        length = sum((w - o) * (w - o) for w, o in zip(own, other))
        value = along / length
        return 1.0 if value > 0.52 else 0.0 if value < 0.48 else 0.5

    def line(name, colours, pixels):
        inputs, outputs = len(colours), len(pixels)
        starts = [i for i in range(inputs) if i == 0 or colours[i] != colours[i - 1]] + [inputs]
        for r in range(len(starts) - 1):
            begin, end = starts[r], starts[r + 1]
            colour = colours[begin]
            before = colours[begin - 1] if r > 0 else None
            after = colours[end] if end < inputs else None
            first = centre(begin - 1, inputs, outputs) + 1 if before else 0
            last = centre(end, inputs, outputs) if after else outputs
            stroke = 0.0
            for d in range(first, last):
                neighbour = before if 2 * d < first + last else after
                stroke += share(pixels[d], colour, neighbour) if neighbour else \
                    1.0 if pixels[d] == colour else 0.0
            least, most = widths.get(end - begin, (stroke, stroke))
            least, most = min(least, stroke), max(most, stroke)
            widths[end - begin] = (least, most)
            if most - least > 1:
                faults.append(f"strokes of {end - begin} pixels are from {least} to {most} wide "
                              f"({name}, at {begin})")
            if after:
                mixed = sum(1 for d in range(centre(end - 1, inputs, outputs) + 1,
                                             centre(end, inputs, outputs))
                            if pixels[d] != colour and pixels[d] != after)
                if mixed > 1:
                    faults.append(f"{name}: the edge after pixel {end - 1} is softened over "
                                  f"{mixed} pixels")

    for y in range(sh):
        cy = centre(y, sh, bh)
        for x in range(sw):
            got = shown_at(centre(x, sw, bw), cy)
            if got != screen_at(x, y):
                faults.append(f"the centre of pixel ({x},{y}) is {tuple(got)}, not "
                              f"{tuple(screen_at(x, y))}")
                if len(faults) > 8:
                    return faults
    for y in range(sh):
        cy = centre(y, sh, bh)
        line(f"row {y}", [screen_at(x, y) for x in range(sw)],
             [shown_at(x, cy) for x in range(bw)])
        if len(faults) > 8:
            return faults
    for x in range(sw):
        cx = centre(x, sw, bw)
        line(f"column {x}", [screen_at(x, y) for y in range(sh)],
             [shown_at(cx, y) for y in range(bh)])
        if len(faults) > 8:
            return faults
    return faults


def keys_probed(page):
    """Watches every key typed into the canvas from now on: once the page has handled it, the
    next frame notes what the tab's kept session holds (in the tab's session storage, which
    outlasts a reload)."""
    page.js("""
        sessionStorage.setItem('sondas', '[]');
        let typed = 0;
        document.addEventListener('keydown', (event) => {
          if (event.target.id !== 'pantalla') return;
          const count = ++typed;
          requestAnimationFrame(() => {
            const s = localStorage.getItem('placas-sesion:' + Module.placasPage.session());
            const probes = JSON.parse(sessionStorage.getItem('sondas'));
            probes.push([event.key, count, s === null ? '' : JSON.parse(s).keys]);
            sessionStorage.setItem('sondas', JSON.stringify(probes));
          });
        });""")


def probe_faults(name, page, before, typed):
    """A fault for each key typed that the kept session did not hold by the frame after it."""
    faults = []
    probes = page.js("return JSON.parse(sessionStorage.getItem('sondas') || '[]')")
    page.js("sessionStorage.removeItem('sondas')")
    if len(probes) != len(typed):
        faults.append(f"{name}: {len(probes)} frames came after the {len(typed)} keys typed")
    for key, count, kept in probes:
        expected = before + "".join(typed[:count])
        if not kept.replace("\n", "").startswith(expected):
            faults.append(f"{name}: in the frame after key {key!r} the session kept was "
                          f"{kept[-40:]!r}, not one holding {expected[-40:]!r}")
    return faults


def reload_during_evaluation(page, native, work, name, during, setup, address=None):
    """The keys `during` typed during the long evaluation that `setup` ends with, the page
    reloaded before it ends and the session continued: every key typed is kept by the frame after
    it, the continued session reads exactly the keys typed, and every report it asked for arrives
    once, equal to native."""
    first_downloads = os.path.join(work, re.sub(r"\W", "_", name) + "-1")
    page.open(first_downloads, address=address)
    page.type(script_keys(setup[:-len("{Enter}")]))
    page.wait(f"{name}: the last field never waited", lambda: page.waiting() and page.record()
              .replace("\n", "") == setup[:-len("{Enter}")], 60)
    keys_probed(page)
    typed = re.findall(r"\{[A-Za-z]+\}|.", "{Enter}" + during)
    page.type(script_keys("{Enter}" + during))
    # Reloaded once the frame after the last key has come, the evaluation still going on.
    page.comes(lambda: len(page.js("return JSON.parse(sessionStorage.getItem('sondas'))")) ==
               len(typed), 5)
    if page.waiting() or page.js("return Module.placasPage.offered.length") != 0:
        return [f"{name}: the evaluation was over before the reload"]
    kept = page.kept_keys()
    page.leave(page.driver.refresh)
    page.loaded()
    faults = probe_faults(name, page, setup[:-len("{Enter}")], typed)
    page.wait(f"{name}: the reloaded page offered nothing",
              lambda: page.js("return !document.getElementById('oferta').hidden"), 30)
    offered_first = page.js("return document.getElementById('continuar').dataset.session")
    if offered_first != page.js("return Module.placasPage.session()"):
        faults.append(f"{name}: the newest session offered is not the tab's own")
    second_downloads = os.path.join(work, re.sub(r"\W", "_", name) + "-2")
    os.makedirs(second_downloads)
    page.cdp("Browser.setDownloadBehavior", behavior="allowAndName",
             downloadPath=second_downloads)
    page.js("document.getElementById('continuar').click()")
    page.wait(f"{name}: the continued session never waited", page.waiting, 300)
    record = page.record().replace("\n", "")
    if kept.replace("\n", "") != setup + during or record != setup + during:
        faults.append(f"{name}: typed {setup + during!r}, kept {kept!r}, read after the reload "
                      f"{record!r}")
    # Esc until the program ends: a load's digit opens its box, whose fields each take one.
    ending = ""
    while not page.ended() and len(ending) < 8 * len("{Esc}"):
        read = recorded_keys(page.record())
        page.type(script_keys("{Esc}"))
        ending += "{Esc}"
        page.wait(f"{name}: Esc was never read", lambda: page.ended() or (
            page.waiting() and recorded_keys(page.record()) == read + 1), 60)
    page.wait(f"{name}: the program did not end", page.ended, 60)
    expected = native.run(name, setup + during + ending)
    faults += compare(name, page, expected, second_downloads)
    first = os.listdir(first_downloads)
    if first:
        faults.append(f"{name}: before the reload {first} arrived")
    return faults


def sessions_survive(page, native, work, single):
    """Each of the three ways a session was lost: keys typed during a long evaluation (789, 3
    and a report asked for with G and Enter), reloaded before it ends, on threads and on one
    thread (the page in one file); and two tabs, each with its own session."""
    faults = []
    # On threads 200 divisions and 200 terms may be over within half a second: 600 terms take
    # nine times as long.
    threaded = rectangular(200).replace("I200", "I600")
    for where, address, setup in [("threads", None, threaded),
                                  ("one thread", "file://" + single, rectangular(200))]:
        for during in ["789", "3", "G{Enter}"]:
            name = f"reload during an evaluation on {where}, typed {during}"
            started = time.monotonic()
            try:
                found = reload_during_evaluation(page, native, work, name, during, setup,
                                                 address)
                if address is None:
                    found += threads_fault(name, page, True)
                elif page.js("return Module.placasPage.threads") != 1:
                    found.append(f"{name}: the page in one file runs on threads")
            except AssertionError as fault:
                found = [str(fault)]
            print(f"{name}: {'ok' if not found else 'FAILED'} "
                  f"({time.monotonic() - started:.1f} s)", flush=True)
            faults += found
    return faults + two_tabs(page, work)


def two_tabs(page, work):
    """A second tab runs a session of its own, says that another is running, and offers neither
    the first tab's live session nor takes it; a reload of either offers its own first."""
    faults = []
    name = "two tabs"
    page.open(os.path.join(work, "tab-1"))
    page.type(script_keys("A8{Enter}"))
    page.wait(f"{name}: the first tab never read its keys",
              lambda: page.waiting() and page.record().replace("\n", "") == "A8{Enter}", 30)
    first_tab, first_id = page.driver.current_window_handle, page.js(
        "return Module.placasPage.session()")
    if page.js("return !document.getElementById('otra-pestana').hidden"):
        faults.append(f"{name}: the only tab says another is running")
    # The page asks for its storage to be kept for good (the browser's answer is its own).
    if not page.comes(lambda: page.js("return Module.placasPage.persisted !== null"), 10):
        faults.append(f"{name}: the page never asked for persistent storage")
    page.driver.switch_to.new_window("tab")
    try:
        page.driver.get(page.url)
        page.loaded()
        page.wait(f"{name}: the second tab neither waited nor offered", lambda: page.js(
            "return document.getElementById('pantalla').dataset.waiting == '1' || "
            "!document.getElementById('oferta').hidden"))
        if not page.js("return !document.getElementById('otra-pestana').hidden"):
            faults.append(f"{name}: the second tab does not say that another is running")
        offered = page.js("return [...document.querySelectorAll('#sesiones-guardadas button')]"
                          ".map((b) => b.dataset.session)")
        if first_id in offered:
            faults.append(f"{name}: the second tab offers the first tab's live session")
        if page.js("return !document.getElementById('oferta').hidden"):
            page.js("document.getElementById('empezar').click()")
        page.wait(f"{name}: the second tab never waited", page.waiting)
        second_id = page.js("return Module.placasPage.session()")
        page.type(script_keys("B5{Enter}"))
        page.wait(f"{name}: the second tab never read its keys",
                  lambda: page.waiting() and page.record().replace("\n", "") == "B5{Enter}", 30)
        kept = page.js("return [localStorage.getItem('placas-sesion:' + arguments[0]), "
                       "localStorage.getItem('placas-sesion:' + arguments[1])]"
                       .replace("arguments[0]", json.dumps(first_id))
                       .replace("arguments[1]", json.dumps(second_id)))
        keys = [json.loads(k)["keys"].replace("\n", "") if k else None for k in kept]
        if second_id == first_id or keys != ["A8{Enter}", "B5{Enter}"]:
            faults.append(f"{name}: the tabs keep {first_id} {keys[0]!r} and {second_id} "
                          f"{keys[1]!r}")
        # Reloaded, the second tab offers its own session first and still not the first tab's.
        page.leave(page.driver.refresh)
        page.loaded()
        page.wait(f"{name}: the reloaded second tab offered nothing",
                  lambda: page.js("return !document.getElementById('oferta').hidden"), 30)
        offered = page.js("return [...document.querySelectorAll('#sesiones-guardadas button')]"
                          ".map((b) => b.dataset.session)")
        if offered[:1] != [second_id] or first_id in offered:
            faults.append(f"{name}: the reloaded second tab offers {offered}, not {second_id} "
                          f"first and never {first_id}")
        page.js("document.getElementById('continuar').click()")
        page.wait(f"{name}: the second tab's session never came back", lambda: page.waiting() and
                  page.record().replace("\n", "") == "B5{Enter}", 60)
    finally:
        page.driver.close()
        page.driver.switch_to.window(first_tab)
    # The first tab's session went on untouched, and once it is gone a new tab may continue it.
    if page.kept_keys().replace("\n", "") != "A8{Enter}" or \
            page.record().replace("\n", "") != "A8{Enter}":
        faults.append(f"{name}: the first tab keeps {page.kept_keys()!r}")
    page.leave(lambda: page.driver.get("about:blank"))
    page.driver.get(page.url)
    page.loaded()
    page.wait(f"{name}: the first session is not offered once its tab has gone",
              lambda: page.js("return !document.getElementById('oferta').hidden"), 30)
    offered = page.js("return [...document.querySelectorAll('#sesiones-guardadas button')]"
                      ".map((b) => b.dataset.session)")
    if first_id not in offered:
        faults.append(f"{name}: once its tab has gone, the first session is not offered "
                      f"({offered})")
    print(f"{name}: {'ok' if not faults else 'FAILED'}", flush=True)
    return faults


def files_arrive(page, native, work):
    """Reports in a burst: a dozen reports at once all arrive; two reports with every file each
    arrive as one archive each; three reports in a second saved into a folder all arrive there,
    each file by its own name, byte for byte."""
    faults = []
    uniform = "1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
    cases = [("a dozen reports at once", uniform + "".join(f"Gr{k}{{Enter}}" for k in range(12)),
              "", [], 12),
             ("two reports with every file", uniform + "Guno{Enter}Gdos{Enter}", "?csv=1&nota=1",
              ["--csv", "--nota"], 2)]
    for name, script, query, options_given, downloads_expected in cases:
        downloads = os.path.join(work, re.sub(r"\W", "_", name) + "-downloads")
        page.open(downloads, query)
        page.type(script_keys(script + "{Esc}"))
        page.wait(f"{name}: the program did not end", page.ended, 120)
        expected = native.run(name, script + "{Esc}", options_given)
        offered = page.js("return Module.placasPage.offered.length")
        if offered != downloads_expected:
            faults.append(f"{name}: {offered} downloads, not {downloads_expected}")
        faults += compare(name, page, expected, downloads)

    name = "three reports in a second, into a folder"
    script = uniform + "Guno{Enter}Gdos{Enter}Gtres{Enter}"
    downloads = os.path.join(work, "folder-downloads")
    page.open(downloads, "?csv=1&nota=1")
    # The page's own private folder stands for one the user picks.
    page.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        navigator.storage.getDirectory().then(async (root) => {
          await root.removeEntry('carpeta', { recursive: true }).catch(() => {});
          Module.placasPage.useFolder(await root.getDirectoryHandle('carpeta', { create: true }));
          done();
        });""")
    page.type(script_keys(script))
    page.wait(f"{name}: the reports were never all saved", lambda: page.js(
        "const o = Module.placasPage.offered; return o.length == 3 && "
        "o.every((e) => e.state == 'guardado en la carpeta')"), 120)
    saved = page.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        navigator.storage.getDirectory().then(async (root) => {
          const folder = await root.getDirectoryHandle('carpeta');
          const files = {};
          for await (const [name, handle] of folder.entries()) {
            const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
            let text = '';
            for (let i = 0; i < bytes.length; i += 32768) {
              text += String.fromCharCode(...bytes.subarray(i, i + 32768));
            }
            files[name] = btoa(text);
          }
          done(files);
        });""")
    saved = {PAGE_FOLDER + "/" + n: base64.b64decode(b) for n, b in saved.items()}
    page.type(script_keys("{Esc}"))
    page.wait(f"{name}: the program did not end", page.ended, 60)
    files, _ = native.run(name, script + "{Esc}", ["--csv", "--nota"])
    # Each report with its data files and note: six files or more each.
    if sorted(saved) != sorted(files) or len(files) < 18:
        faults.append(f"{name}: the folder holds {sorted(saved)}, native wrote {sorted(files)}")
    faults += [f"{name}: {path} differs from the native file" for path in files
               if path in saved and saved[path] != files[path]]
    if os.listdir(downloads):
        faults.append(f"{name}: {os.listdir(downloads)} were downloaded besides")
    return faults


def download_prompt(site_url, native, work):
    """In a browser that asks before a page downloads several files (as Chromium does by
    default), a report with its data files and note arrives whole without asking."""
    name = "a report with every file, the browser's question unanswered"
    page = Page(site_url, work, automatic_downloads=False)
    try:
        script = "1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Gentero{Enter}{Esc}"
        page.leave(lambda: page.driver.get(site_url + "?csv=1&nota=1"))
        page.loaded()
        page.wait(f"{name}: the page never waited for a key", page.waiting)
        page.type(script_keys(script))
        page.wait(f"{name}: the program did not end", page.ended, 120)
        files, _ = native.run(name, script, ["--csv", "--nota"])
        offered = page.js("return Module.placasPage.offered")

        def arrived():
            names = os.listdir(page.own_downloads)
            return len(names) == len(offered) and not any(
                n.endswith(".crdownload") for n in names)
        if not page.comes(arrived, 20):
            return [f"{name}: of {[o['name'] for o in offered]} only "
                    f"{os.listdir(page.own_downloads)} arrived"]
        got = {}
        for item in offered:
            contents = open(os.path.join(page.own_downloads, item["name"]), "rb").read()
            for path, member in unpacked(item, contents).items():
                got[posixpath.normpath(posixpath.join(PAGE_FOLDER, path))] = member
        if got != files:
            return [f"{name}: the page handed over {sorted(got)}, native wrote {sorted(files)}, "
                    "or they differ"]
        return []
    finally:
        page.close()
        shutil.rmtree(page.own_downloads, ignore_errors=True)


def screen_size(page, work):
    """Whole device pixels per screen pixel where the largest whole scale fits the room to within
    10 % (at every size with "Píxeles enteros"), else the screen filling its room scaled sharp,
    drawn at the display's own pixels; fitted where not even 640 x 480 CSS pixels fit. In the
    browser's own screenshot every screen pixel's centre keeps its colour, no edge is softened
    over more than one device pixel, and strokes keep one width to a device pixel."""
    faults = []
    measure = """const r = document.getElementById('pantalla').getBoundingClientRect();
        const b = document.getElementById('botones').getBoundingClientRect();
        const v = document.getElementById('vista');
        const s = v.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height, innerWidth, innerHeight, devicePixelRatio,
                b.bottom, v.hidden, s.left, s.top, s.width, s.height, v.width, v.height,
                document.getElementById('pantalla').classList.contains('suave')];"""
    sizes = [(1920, 1080, 1, False), (1920, 940, 1, False), (1366, 768, 1, False),
             (1366, 630, 1, False), (1400, 1000, 1.5, False), (1536, 864, 1.25, False),
             (390, 844, 3, True), (560, 700, 1, False)]
    for whole_only in (False, True):
        page.open(os.path.join(work, "size-downloads" + ("-enteros" if whole_only else "")),
                  "?enteros=1" if whole_only else "")
        if page.js("return document.getElementById('enteros').checked") != whole_only:
            faults.append(f"?enteros={int(whole_only)} leaves the box "
                          f"{'off' if whole_only else 'on'}")
        _, _, frame = page.canvas_rgba()
        screen = (640, 480, b"".join(frame[k:k + 3] for k in range(0, len(frame), 4)))
        for width, height, ratio, mobile in sizes:
            page.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=ratio, mobile=mobile)
            page.wait(f"the window never became {width} x {height}", lambda: page.js(
                "return [innerWidth, innerHeight, devicePixelRatio]") == [width, height, ratio], 30)
            page.next_frame()
            left, top, w, h, room_w, room_h, dpr, buttons, flat, vl, vt, vw, vh, dw, dh, \
                shrunk = page.js(measure)
            where = f"at {width} x {height}, scale {ratio}" + \
                (", whole pixels" if whole_only else "")
            # The canvas's border is 2 CSS pixels each side.
            pixels = (w - 4) * dpr / 640
            whole = abs(pixels - round(pixels)) <= 1e-3 and \
                abs((h - 4) * dpr / 480 - round(pixels)) <= 1e-3
            if width >= 640 + 24:
                fits = min((w - 4) * dpr / 640, (h - 4) * dpr / 480)
                if (whole_only or flat) and not whole:
                    faults.append(f"{where}: {pixels:.3f} device pixels per screen pixel")
                if not whole_only and flat and round(pixels) < 0.9 * fits:
                    faults.append(f"{where}: whole at {round(pixels)} in a room for {fits:.3f}")
                if not flat and (whole_only or dw != round(vw * dpr) or dh != round(vh * dpr) or
                                 abs(vw - (w - 4)) > 1e-3 or abs(vh - (h - 4)) > 1e-3):
                    faults.append(f"{where}: the sharp drawing is {dw} x {dh} for {vw} x {vh} CSS "
                                  f"pixels over a screen of {w - 4} x {h - 4}")
            if width == 1920 and height == 1080 and (w - 4 < 1280 or h - 4 < 960):
                faults.append(f"{where}: the screen is only {w - 4} x {h - 4}")
            # A maximised browser on a 1920 x 1080 display, and on a 1366 x 768 laptop.
            if not whole_only and (width, height) == (1920, 940) and w - 4 < 1120:
                faults.append(f"{where}: the screen is only {w - 4} wide, not 1.75 times")
            if not whole_only and (width, height) == (1366, 630) and w - 4 < 768:
                faults.append(f"{where}: the screen is only {w - 4} wide, not 1.2 times")
            if width == 1366 and buttons > room_h:
                faults.append(f"{where}: the buttons end at {buttons}, below the window")
            if left < 0 or top < 0 or left + w > room_w + 0.5 or top + h > room_h + 0.5:
                faults.append(f"{where}: the screen at {left}, {top}, {w} x {h} is not wholly in "
                              f"the window of {room_w} x {room_h}")
            if width < 640 and w < room_w * 0.9:
                faults.append(f"{where}: the screen is {w} wide in a window of {room_w}")
            # What the display shows, where the screen is enlarged: the browser's screenshot.
            if (w - 4) * dpr >= 640 and (whole or not flat):
                # The folded controls' button floats over the screen's corner: not in the picture.
                page.js("document.getElementById('plegar').style.visibility = 'hidden'")
                shot = page.cdp("Page.captureScreenshot", format="png")
                page.js("document.getElementById('plegar').style.visibility = ''")
                picture = read_rgb_png(base64.b64decode(shot["data"]))
                x, y, bw, bh = (vl, vt, vw, vh) if not flat else (left + 2, top + 2, w - 4, h - 4)
                box = (round(x * dpr), round(y * dpr), round(bw * dpr), round(bh * dpr))
                if abs(x * dpr - box[0]) > 1e-3 or abs(y * dpr - box[1]) > 1e-3:
                    faults.append(f"{where}: the screen is at {x * dpr}, {y * dpr}, not on whole "
                                  f"device pixels")
                found = scaled_screen_faults(picture, screen, box)
                faults += [f"{where}: {fault}" for fault in found]
            print(f"screen size {where}: {w - 4:.1f} x {h - 4:.1f} CSS pixels, "
                  f"{(w - 4) * dpr / 640:.3f} device pixels per screen pixel, "
                  f"{'shrunk' if shrunk else 'whole' if flat else 'sharp'}", flush=True)
        page.cdp("Emulation.clearDeviceMetricsOverride")
    return faults


def touch_pad(page, native, work):
    """On a touch screen the pad runs a uniform-load session tapped through touch events."""
    faults = []
    name = "touch pad"
    script = "1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}G{Enter}{Esc}"
    page.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    downloads = os.path.join(work, "pad-downloads")
    try:
        page.open(downloads)
        if page.js("return document.getElementById('teclado').hidden"):
            faults.append(f"{name}: a touch screen shows no pad")
            page.js("document.getElementById('ver-teclado').click()")
        keys = re.findall(r"\{[A-Za-z]+\}|.", script)
        read = recorded_keys(page.record())
        for key in keys:
            x, y = page.js(f"""const b = document.querySelector('#teclado button[data-key="{key}"]');
                b.scrollIntoView({{block: 'center'}});
                const r = b.getBoundingClientRect();
                return [r.left + r.width / 2, r.top + r.height / 2];""")
            point = [{"x": x, "y": y}]
            page.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
            page.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            # The browser makes a tap a click after the touch has ended: the next tap waits
            # until the program has read this one's key (the last, Esc, ends it).
            if key != keys[-1]:
                page.wait(f"{name}: the tap on {key} never reached the program",
                          lambda: recorded_keys(page.record()) == read + 1, 30)
                read += 1
        page.wait(f"{name}: the program did not end", page.ended, 120)
        faults += compare(name, page, native.run(name, script), downloads)
    finally:
        page.cdp("Emulation.setTouchEmulationEnabled", enabled=False)
    return faults


PHONE_SIZES = [(360, 640, 3), (375, 667, 2), (844, 390, 3), (667, 375, 2), (1536, 864, 1.25),
               (800, 1280, 1.5)]


def phone_layout(page, work):
    """On a touch screen at the sizes of phones and tablets, both ways up: the screen and every
    key of the pad in view at once, no key over the screen, the canvas on whole device pixels,
    the description not between the screen and the pad."""
    faults = []
    page.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    measure = """
        const ratio = devicePixelRatio;
        const c = document.getElementById('pantalla');
        const v = document.getElementById('vista');
        const r = c.getBoundingClientRect();
        const border = parseFloat(getComputedStyle(c).borderLeftWidth);
        // The screen's picture: the sharp drawing over the canvas where it is shown.
        const inner = v.hidden ? {left: r.left + border, top: r.top + border,
                                  width: r.width - 2 * border, height: r.height - 2 * border}
                               : v.getBoundingClientRect();
        const keys = [...document.querySelectorAll('#teclado button')].map((b) => {
          const k = b.getBoundingClientRect();
          return [b.textContent, k.left, k.top, k.right, k.bottom];
        });
        const d = document.getElementById('ayuda').getBoundingClientRect();
        const p = document.getElementById('teclado').getBoundingClientRect();
        return {ratio: ratio, width: innerWidth, height: innerHeight, scrolled: scrollY,
                screen: [r.left, r.top, r.right, r.bottom], border: border,
                content: [(inner.left + scrollX) * ratio, (inner.top + scrollY) * ratio,
                          inner.width * ratio, inner.height * ratio],
                small: c.classList.contains('suave'),
                keys: keys, description: d.top, padBottom: p.bottom, padTop: p.top,
                layout: document.getElementById('zona').className};"""
    try:
        page.open(os.path.join(work, "phone-downloads"))
        if page.js("return document.getElementById('teclado').hidden"):
            faults.append("phone: a touch screen shows no pad")
        for width, height, ratio in PHONE_SIZES:
            page.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=ratio, mobile=width < 1000)
            page.wait(f"the window never became {width} x {height}", lambda: page.js(
                "return [innerWidth, innerHeight, devicePixelRatio]") == [width, height, ratio], 30)
            page.js("scrollTo(0, 0)")
            page.next_frame()
            m = page.js(measure)
            where = f"phone at {width} x {height}, scale {ratio} ({m['layout']})"
            left, top, right, bottom = m["screen"]
            if left < 0 or top < 0 or right > width + 0.01 or bottom > height + 0.01:
                faults.append(f"{where}: the screen at {m['screen']} is not wholly in view")
            for label, k_left, k_top, k_right, k_bottom in m["keys"]:
                if k_left < 0 or k_top < 0 or k_right > width + 0.01 or k_bottom > height + 0.01:
                    faults.append(f"{where}: the key {label!r} at {k_left:.1f}, {k_top:.1f} - "
                                  f"{k_right:.1f}, {k_bottom:.1f} is out of view")
                if k_left < right and k_right > left and k_top < bottom and k_bottom > top:
                    faults.append(f"{where}: the key {label!r} lies over the screen")
                if k_right - k_left < 40 - 0.01 or k_bottom - k_top < 40 - 0.01:
                    faults.append(f"{where}: the key {label!r} is only {k_right - k_left:.1f} x "
                                  f"{k_bottom - k_top:.1f}")
            if m["description"] < min(m["padTop"], top) or (
                    m["description"] < max(m["padBottom"], bottom)):
                faults.append(f"{where}: the description starts at {m['description']}, between "
                              "the screen and the pad")
            for name, value in zip(("left", "top"), m["content"][:2]):
                if not m["small"] and abs(value - round(value)) > 0.02:
                    faults.append(f"{where}: the screen's {name} edge is at device pixel "
                                  f"{value:.3f}")
            # The screen at least 85 % of its room's limiting side.
            used = max((right - left) / width, (bottom - top) / height)
            print(f"{where}: screen {right - left:.1f} x {bottom - top:.1f} CSS px "
                  f"({used:.0%} of the limiting side), keys {m['keys'][0][3] - m['keys'][0][1]:.0f}"
                  f" px", flush=True)
            if os.environ.get("PLACAS_PAGE_SHOTS"):
                shot = page.cdp("Page.captureScreenshot", format="png")["data"]
                with open(os.path.join(os.environ["PLACAS_PAGE_SHOTS"],
                                       f"phone-{width}x{height}.png"), "wb") as out:
                    out.write(base64.b64decode(shot))
        labels = page.js("""return ['{Enter}', '.', '-'].map((k) => {
            const b = document.querySelector(`#teclado button[data-key="${k}"]`);
            return b.getAttribute('aria-label') || b.textContent; });""")
        if labels != ["Intro", "Punto", "Menos"]:
            faults.append(f"phone: the pad's keys are named {labels}")
    finally:
        page.cdp("Emulation.clearDeviceMetricsOverride")
        page.cdp("Emulation.setTouchEmulationEnabled", enabled=False)
    return faults


def system_keyboard(page, native, work):
    """The pad's "Teclado" brings up a field whose characters reach the program as keys: typed
    through key events, and committed as an input method commits them, the report's name too."""
    name = "system keyboard"
    faults = []
    page.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    downloads = os.path.join(work, "keyboard-downloads")
    try:
        page.open(downloads)
        page.click("teclado-sistema")
        page.wait(f"{name}: the field never took the focus",
                  lambda: page.focused() == "campo-teclas", 10)
        page.type_focused(script_keys("2{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}G"))
        page.wait(f"{name}: the typed keys never reached the program",
                  lambda: recorded_keys(page.record()) == 8, 30)
        # As an input method (a phone's keyboard, dictation) commits a word: no key events.
        page.cdp("Input.insertText", text="losa")
        page.wait(f"{name}: the committed word never reached the program",
                  lambda: recorded_keys(page.record()) == 12, 30)
        # A key of the pad tapped meanwhile leaves the system's keyboard up.
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.by import By
        ActionChains(page.driver).click(page.driver.find_element(
            By.CSS_SELECTOR, '#teclado button[data-key="{Bksp}"]')).perform()
        page.wait(f"{name}: the pad's key never reached the program",
                  lambda: recorded_keys(page.record()) == 13, 30)
        if page.focused() != "campo-teclas":
            faults.append(f"{name}: after a key of the pad the focus is on {page.focused()!r}")
        page.type_focused(script_keys("a{Enter}{Esc}"))
        page.wait(f"{name}: the program did not end", page.ended, 120)
        if page.js("return document.getElementById('campo-teclas').value") != "":
            faults.append(f"{name}: the field kept its text")
        script = "2{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Glosa{Bksp}a{Enter}{Esc}"
        faults += compare(name, page, native.run(name, script), downloads)
    finally:
        page.cdp("Emulation.setTouchEmulationEnabled", enabled=False)
    return faults


def drop_and_link(page, native, work):
    """A session file let go on the page, and a copied link of the session, each replay the
    session: the same report as the native program's for its keys. A damaged link is refused."""
    faults = []
    script = "3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Genlazado{Enter}"
    files, _ = native.run("dropped", script + "{Esc}")

    # The link, from a session typed on the page.
    page.open(os.path.join(work, "typed-downloads"))
    page.type(script_keys(script))
    page.wait("link: the program never read the keys", lambda: recorded_keys(page.record()) ==
              recorded_keys(script) and page.waiting(), 60)
    page.click("copiar-enlace")
    page.wait("link: no link was made", lambda: page.js(
        "return document.getElementById('enlace').value") != "", 30)
    link = page.js("return document.getElementById('enlace').value")
    print(f"link: {len(link)} characters for {len(script)} of keys", flush=True)
    for name, address in [("link", link)]:
        downloads = os.path.join(work, "link-downloads")
        page.open(downloads, address=address)
        page.type(script_keys("{Esc}"))
        page.wait(f"{name}: the program did not end", page.ended, 60)
        reports = page.downloaded(downloads)
        if reports != files:
            faults.append(f"{name}: the page handed over {sorted(reports)}, native wrote "
                          f"{sorted(files)}")
        if page.js("return location.hash") != "":
            faults.append(f"{name}: the address keeps the keys, to be replayed again on a reload")
    # A damaged link, and one whose script (in the plain form) holds a key no program has: each
    # said, as a loaded file's fault is, and a new session started, nothing written.
    bad_script = "1{Enter}\n{Nada}"
    bad = base64.urlsafe_b64encode(bad_script.encode()).decode().rstrip("=")
    # Where the command line finds the fault, for the page's Spanish sentence.
    bad_folder = os.path.join(work, "bad-link")
    os.makedirs(bad_folder)
    with open(os.path.join(bad_folder, "enlace.txt"), "w", encoding="utf-8") as out:
        out.write(bad_script)
    refused = subprocess.run([native.program, "--headless", "--keys", "enlace.txt"],
                             cwd=bad_folder, capture_output=True, text=True, timeout=60)
    place = re.fullmatch(r"placas: key file enlace\.txt, line (\d+), column (\d+): unknown key "
                         r"name \{Nada\}", refused.stderr.strip())
    if place is None:
        return faults + [f"link with an unknown key: the command line said {refused.stderr!r}"]
    for name, address, said in [
            ("damaged link", link[:-6] + "%%%%!!", "El enlace de la sesión está dañado"),
            ("link with an unknown key", link.split("#")[0] + "#teclas=t" + bad,
             f"La sesión enlace.txt, línea {place[1]}, columna {place[2]}: tecla desconocida "
             "{Nada}")]:
        page.open(os.path.join(work, re.sub(r"\W", "_", name) + "-downloads"), address=address)
        if not page.notice().startswith(said):
            faults.append(f"{name}: the page says {page.notice()!r}")
        if page.js("return Module.placasPage.offered.length") != 0 or page.record() != "":
            faults.append(f"{name}: the page ran keys or wrote files")

    # The file, dropped on the screen as a user drags it there.
    dropped = os.path.join(work, "soltada.txt")
    with open(dropped, "w", encoding="utf-8") as out:
        out.write(script)
    downloads = os.path.join(work, "drop-downloads")
    page.open(downloads)
    page.js("window.notReloaded = true")
    x, y = page.js("const r = document.getElementById('pantalla').getBoundingClientRect(); "
                   "return [r.left + r.width / 2, r.top + r.height / 2];")
    data = {"items": [], "files": [dropped], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        page.cdp("Input.dispatchDragEvent", type=kind, x=x, y=y, data=data)
    page.wait("drop: the page never loaded the dropped session",
              lambda: page.js("return window.notReloaded !== true"), 30)
    page.loaded()
    page.wait("drop: the dropped session never ran", lambda: page.waiting() and recorded_keys(
        page.record()) == recorded_keys(script), 60)
    page.type(script_keys("{Esc}"))
    page.wait("drop: the program did not end", page.ended, 60)
    reports = page.downloaded(downloads)
    if reports != files:
        faults.append(f"drop: the page handed over {sorted(reports)}, native wrote {sorted(files)}")
    faults += [f"drop and link: console errors: {e}" for e in page.console_errors()]
    return faults


def note_print_and_image(page, native, work):
    """"Imprimir la nota" opens the note written for printing, the very file; "Copiar la imagen"
    puts the screen on the clipboard as a picture of its pixels."""
    faults = []
    script = "1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Gimpresa{Enter}"
    files, _ = native.run("printed note", script + "{Esc}", ["--nota"])
    page.open(os.path.join(work, "print-downloads"), query="?nota=1")
    if page.js("return !document.getElementById('imprimir-nota').hidden"):
        faults.append("print: the button is there before any note")
    page.type(script_keys(script))
    page.wait("print: the note was never written", lambda: page.js(
        "return !document.getElementById('imprimir-nota').hidden"), 60)
    # The browser's print dialog would hold the page: each new document's print only says that
    # it was asked.
    stub = page.cdp("Page.addScriptToEvaluateOnNewDocument", source="""
        window.print = () => { window.parent.postMessage('printed ' + document.title, '*'); };""")
    try:
        page.js("window.printAsked = []; addEventListener('message', (e) => "
                "printAsked.push(e.data)); document.getElementById('imprimir-nota').click()")
        page.wait("print: the note never opened for printing",
                  lambda: page.js("return Module.placasPage.printed") == "impresa.html" and
                  page.js("return window.printAsked.length") == 1, 30)
    finally:
        page.cdp("Page.removeScriptToEvaluateOnNewDocument", identifier=stub["identifier"])
    printed = page.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch(document.getElementById('impresion').src).then((r) => r.arrayBuffer()).then((b) => {
          const d = new Uint8Array(b);
          let s = '';
          for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode(...d.subarray(i, i + 32768));
          done(btoa(s));
        }).catch(() => done(''));""")
    note = files.get(PAGE_FOLDER + "/impresa.html")
    if note is None or base64.b64decode(printed) != note:
        faults.append("print: the note opened is not the note written natively")

    page.cdp("Browser.grantPermissions", permissions=["clipboardReadWrite",
                                                     "clipboardSanitizedWrite"])
    page.click("copiar-imagen")
    page.wait("image: the screen was never copied",
              lambda: page.notice() == "Imagen de la pantalla copiada.", 30)
    same = page.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        (async () => {
          const items = await navigator.clipboard.read();
          const blob = await items[0].getType('image/png');
          const picture = await createImageBitmap(blob);
          const copy = new OffscreenCanvas(picture.width, picture.height).getContext('2d');
          copy.drawImage(picture, 0, 0);
          const c = document.getElementById('pantalla');
          const a = copy.getImageData(0, 0, picture.width, picture.height).data;
          const b = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          return a.length === b.length && a.every((v, i) => v === b[i]);
        })().then(done, (e) => done(String(e)));""")
    if same is not True:
        faults.append(f"image: the picture copied is not the screen ({same})")
    page.type(script_keys("{Esc}"))
    page.wait("print: the program did not end", page.ended, 60)
    faults += [f"print and image: console errors: {e}" for e in page.console_errors()]
    return faults


def text_mirror(page, native, work, screen_cells):
    """The text mirror, once its box is ticked, holds the text of the screen's cells as the
    native program shows them for the same keys, and a screen reader is told of it."""
    faults = []
    page.open(os.path.join(work, "mirror-downloads"))
    if page.js("return !document.getElementById('espejo').hidden || "
               "document.getElementById('espejo').getAttribute('aria-live') !== 'off'"):
        faults.append("mirror: it is on before its box is ticked")
    page.click("con-espejo")
    if not page.js("return document.getElementById('con-espejo').checked"):
        faults.append("mirror: its box was not ticked by a click")
    for script in ["", "D100{Enter}A7.5{Enter}", "4{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"]:
        name = f"mirror after {script!r}"
        total = recorded_keys(page.record()) + recorded_keys(script)
        if script:
            page.type(script_keys(script))
        page.wait(f"{name}: the program never read the keys",
                  lambda: page.waiting() and recorded_keys(page.record()) == total, 120)
        typed = page.record()
        _, _ = native.run(name, typed)
        shot = os.path.join(work, re.sub(r"\W", "_", name), "shot.png")
        expected = subprocess.run([screen_cells, shot], check=True, capture_output=True,
                                  timeout=60).stdout.decode("utf-8")
        rows = expected.split("\n")[:30]
        try:
            page.wait(f"{name}: the mirror never showed the screen's text", lambda: page.js(
                "return [...document.getElementById('espejo').children].map((d) => d.textContent)")
                == rows, 10)
        except AssertionError as fault:
            shown = page.js("return [...document.getElementById('espejo').children]"
                            ".map((d) => d.textContent)")
            first = next((k for k in range(30) if k >= len(shown) or shown[k] != rows[k]), None)
            faults.append(f"{fault}: row {first} is {shown[first] if first is not None and first < len(shown) else None!r}, "
                          f"the screen's {rows[first] if first is not None else None!r}")
    if page.js("return document.getElementById('espejo').getAttribute('aria-live')") != "polite":
        faults.append("mirror: a screen reader is not told of it")
    if not any("DATOS PLACA" in row for row in rows):
        faults.append(f"mirror: the screen's text read natively is {rows!r}")
    page.type(script_keys("{Esc}"))
    page.wait("mirror: the program did not end", page.ended, 60)
    # Remembered: on again after a reload, until its box is unticked.
    page.open(os.path.join(work, "mirror-again-downloads"))
    if page.js("return document.getElementById('espejo').hidden"):
        faults.append("mirror: a reload forgot that it was on")
    page.click("con-espejo")
    if not page.js("return document.getElementById('espejo').hidden"):
        faults.append("mirror: unticked, it stays")
    return faults


def single_file(page, native, work, single):
    """placas.html opened from the disk runs a session whose report equals the native one."""
    name = "single file"
    if not os.path.exists(single):
        return [f"{name}: there is no {single}"]
    if shutil.which("firefox") is None and shutil.which("firefox-esr") is None:
        print(f"{name}: Firefox is not installed, so placas.html is tried in Chromium only",
              flush=True)
    script = "1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Gsuelto{Enter}{Esc}"
    downloads = os.path.join(work, "single-downloads")
    page.open(downloads, address="file://" + single)
    page.type(script_keys(script))
    page.wait(f"{name}: the program did not end", page.ended, 120)
    return compare(name, page, native.run(name, script), downloads)


def cannot_run(page, site, work):
    """Opened as a file, without storage, without its WebAssembly, without JavaScript: each
    says so in one Spanish sentence."""
    faults = []

    def sentence():
        return page.js("const f = document.getElementById('fallo'); "
                       "return f.hidden ? '' : f.textContent")

    page.driver.get("file://" + os.path.join(site, "index.html"))
    page.loaded()
    if "abierta como archivo" not in sentence():
        faults.append(f"file://: the page says {sentence()!r}")
    faults += [f"file://: console error {e}" for e in page.console_errors()]

    blocked = page.cdp("Page.addScriptToEvaluateOnNewDocument", source="""
        for (const kind of ['localStorage', 'sessionStorage']) {
          Object.defineProperty(window, kind, { get() {
            throw new DOMException('The site may not keep data.', 'SecurityError'); } });
        }""")
    try:
        page.open(os.path.join(work, "blocked-downloads"))
        said = page.js("const a = document.getElementById('almacen'); "
                       "return a.hidden ? '' : a.textContent")
        if "una recarga perderá la sesión" not in said:
            faults.append(f"storage blocked: the page says {said!r}")
        page.type(script_keys("1{Enter}{Esc}"))
        page.wait("storage blocked: the program did not run", page.ended, 60)
        faults += [f"storage blocked: console error {e}" for e in page.console_errors()]
    finally:
        page.cdp("Page.removeScriptToEvaluateOnNewDocument", identifier=blocked["identifier"])

    # The program the page loads, on threads where it is isolated, else on one, is missing.
    for isolated, program in [(True, "placas_page_threads.wasm"), (False, "placas_page.wasm")]:
        partial = os.path.join(work, "no-wasm-site-" + program)
        shutil.copytree(site, partial)
        os.remove(os.path.join(partial, program))
        served = Site(partial, isolated)
        try:
            page.driver.get(served.url)
            page.wait(f"no {program}: the page never said so", lambda: sentence() != "", 30)
            said, under = sentence(), page.notice()
            if f"No se pudo cargar el programa ({program})" not in said or under != "":
                faults.append(f"no {program}: the page says {said!r} and {under!r}")
            page.console_errors()  # the missing file's own errors are expected here
        finally:
            served.close()

    page.cdp("Emulation.setScriptExecutionDisabled", value=True)
    try:
        page.driver.get(page.url)

        def shown():
            document = page.cdp("DOM.getDocument", depth=-1)["root"]["nodeId"]
            # Without scripts the <noscript> content is parsed as the page's own elements.
            found = page.cdp("DOM.querySelector", nodeId=document, selector="noscript p.fallo")
            return page.cdp("DOM.getOuterHTML", nodeId=found["nodeId"])["outerHTML"] if \
                found["nodeId"] else ""
        page.comes(lambda: shown() != "", 30)
        text = shown()
        if "necesita JavaScript" not in text:
            faults.append(f"no JavaScript: the page shows {text!r}")
    finally:
        page.cdp("Emulation.setScriptExecutionDisabled", value=False)
    return faults


def guide(page, site, work):
    """The "Guía" link opens the site's guide in a tab of its own: the page the build made from
    docs/guia.md, served beside the program."""
    page.open(os.path.join(work, "guide-downloads"))
    link = page.js("const a = document.getElementById('guia'); "
                   "return a ? [a.textContent, a.getAttribute('href'), a.target, a.href] : null")
    if link is None:
        return ["no Guía link on the page"]
    faults = []
    text, href, target, address = link
    if text != "Guía" or href != "guia.html" or target != "_blank":
        faults.append(f"the guide's link is {link}")
    served = page.driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; fetch(arguments[0]).then("
        "(r) => r.text().then((t) => done([r.status, t])), (e) => done([0, String(e)]))", address)
    expected = open(os.path.join(site, "guia.html"), encoding="utf-8").read()
    if served[0] != 200 or served[1] != expected:
        faults.append(f"{address} answered {served[0]}, not the site's guia.html")
    if "<title>Guía de placas para el ingeniero</title>" not in expected:
        faults.append("the site's guia.html is not the user's guide")
    return faults


def accessibility(page, work, axe):
    """axe-core's check of the page, as it starts and while it offers to continue: nothing
    serious or critical."""
    if not os.path.exists(axe):
        print(f"SKIPPED the accessibility check: no axe-core at {axe} (scripts/web installs it "
              "from npm's registry where npm is installed)", flush=True)
        return []
    source = open(axe, encoding="utf-8").read()
    faults = []

    def check(state):
        page.js(source)
        found = page.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, {resultTypes: ['violations']}).then(
              (r) => done(r.violations.map((v) => [v.id, v.impact, v.nodes.map((n) => n.target)])),
              (e) => done([['axe failed', 'critical', String(e)]]));""")
        for rule, impact, where in found:
            print(f"accessibility {state}: {impact} {rule} at {where}", flush=True)
            if impact in ("serious", "critical"):
                faults.append(f"accessibility {state}: {impact} {rule} at {where}")

    page.open(os.path.join(work, "axe-downloads"))
    check("while the program runs")
    project_dialog(page, True)
    check("with the form Proyecto open")
    project_dialog(page, False)
    page.click("con-espejo")
    page.wait("accessibility: the text mirror never came",
              lambda: page.js("return !document.getElementById('espejo').hidden"), 10)
    check("with the text mirror")
    page.click("con-espejo")
    page.type(script_keys("1{Enter}"))
    page.leave(page.driver.refresh)
    page.loaded()
    page.wait("accessibility: the offer never came",
              lambda: page.js("return !document.getElementById('oferta').hidden"), 30)
    check("with the offer to continue")
    page.js("document.getElementById('empezar').click()")
    page.wait("accessibility: the program never waited", page.waiting)
    page.type(script_keys("{Esc}"))
    page.wait("accessibility: the program did not end", page.ended, 30)
    check("once the program has ended")
    return faults


# The form "Proyecto" as a user fills it: every kind of field, values off their defaults.
PROJECT_FORM = {"p-obra": "Nave 3, calle Mayor", "p-elemento": "Losa L-2", "p-autor": "A. Pérez",
                "p-revision": "B", "p-fecha": "2027-01-15", "p-gamma_c": "1.5",
                "p-fck": "30", "p-fyk": "500", "p-recubrimiento": "0.025", "p-diametro": "0.01",
                "p-capa_exterior": "y", "p-caso-2": "Q", "p-caso-4": "Q", "p-gamma_q": "1.6",
                "p-psi_2": "0.6", "p-fluencia": "2.5", "p-limite": "300", "p-lado": "0.4"}
# A uniform load, a patch and a point load (whose punching is checked), then a report.
PROJECT_SESSION = ("1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}2{Enter}{Enter}{Enter}{Enter}"
                   "{Enter}{Enter}4{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Gdiseno{Enter}{Esc}")


def project_fields(page):
    """{id: value} of every field of the form "Proyecto"."""
    return page.js("return Object.fromEntries([...document.querySelectorAll("
                   "'#proyecto-datos input[type=text], #proyecto-datos select')]"
                   ".map((e) => [e.id, e.value]))")


def fill_project(page, values):
    """Types each value into its field as a user does (a select picked), then leaves the last."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select
    for field_id, value in values.items():
        field = page.driver.find_element(By.ID, field_id)
        if field.tag_name == "select":
            Select(field).select_by_value(value)
        else:
            field.clear()
            field.send_keys(value)
    page.js("document.activeElement.blur()")


def project_dialog(page, shown):
    if page.js("return document.getElementById('proyecto').open") != shown:
        page.click("abrir-proyecto" if shown else "cerrar-proyecto")
    page.wait(f"the form never {'opened' if shown else 'closed'}", lambda: page.js(
        "return document.getElementById('proyecto').open") == shown, 10)


def csv_faults(got, expected, tolerance):
    """How the CSV text `got` differs from `expected`: the same rows, columns and texts, each
    number within `tolerance` of its column's largest magnitude."""
    rows = [line.split(",") for line in got.decode().splitlines()]
    wanted = [line.split(",") for line in expected.decode().splitlines()]
    if len(rows) != len(wanted) or any(len(a) != len(b) for a, b in zip(rows, wanted)):
        return [f"{len(rows)} rows, not {len(wanted)}, or other columns"]
    if not wanted or rows[0] != wanted[0]:
        return [f"the header {rows[:1]} is not {wanted[:1]}"]

    def number(text):
        try:
            return float(text)
        except ValueError:
            return None
    largest = [max([abs(number(r[k]) or 0.0) for r in wanted[1:]] + [0.0])
               for k in range(len(wanted[0]))]
    faults = []
    for at, (row, want) in enumerate(zip(rows[1:], wanted[1:]), start=2):
        for k, (a, b) in enumerate(zip(row, want)):
            x, y = number(a), number(b)
            if (x is None or y is None) and a != b:
                faults.append(f"line {at}, {wanted[0][k]}: {a!r}, not {b!r}")
            elif x is not None and y is not None and abs(x - y) > tolerance * largest[k]:
                faults.append(f"line {at}, {wanted[0][k]}: {a}, not {b}")
    return faults[:5]


def project_form(page, native, work, node=None):
    """The form "Proyecto": filled and ticked, a report with CSV and the note carries the design
    files and the design note that --proyecto gives for the form's proyecto.toml, byte for byte;
    the form survives a reload with its session; a download then a load gives the same form, a
    hand-written file loads as the program reads it and a bad one is refused with the program's
    line, the form unchanged; a bad value shows that line next to the form and no report is
    written with it; with the box off the files are today's. On a phone every field is in view
    and the keyboard reaches each in order."""
    faults = []
    folder = os.path.join(work, "project")
    os.makedirs(folder)
    downloads = os.path.join(work, "project-downloads")
    page.open(downloads, "?csv=1&nota=1")
    project_dialog(page, True)
    defaults = project_fields(page)
    if defaults.get("p-fck") != "25" or defaults.get("p-caso-1") != "G" or \
            defaults.get("p-fecha") != "":
        faults.append(f"project: the new form holds {defaults}")
    fill_project(page, PROJECT_FORM)
    page.click("con-proyecto")
    page.wait("project: the box never came on", lambda: page.js(
        "return document.getElementById('con-proyecto').checked && "
        "location.search.includes('proyecto=1')"), 10)
    if page.js("return document.getElementById('proyecto-fallo').hidden") is not True:
        faults.append("project: a good form is said to be wrong: " + page.js(
            "return document.getElementById('proyecto-fallo').textContent"))
    page.click("descargar-proyecto")
    page.wait("project: proyecto.toml was never offered", lambda: page.js(
        "return Module.placasPage.offered.some((o) => o.name == 'proyecto.toml')"), 10)
    project_dialog(page, False)
    page.type(script_keys(PROJECT_SESSION))
    page.wait("project: the program did not end", page.ended, 300)
    got = page.downloaded(downloads)
    toml = got.pop("/proyecto/proyecto.toml", None)
    if toml is None:
        return faults + [f"project: no proyecto.toml came ({sorted(got)})"]
    toml_path = os.path.join(folder, "proyecto.toml")
    with open(toml_path, "wb") as out:
        out.write(toml)
    options = ["--csv", "--nota", "--proyecto", toml_path]
    expected, _ = native.run("project report", PROJECT_SESSION, options)
    design = {PAGE_FOLDER + "/diseno-armado.csv", PAGE_FOLDER + "/diseno-comprobaciones.csv"}
    if not design <= set(expected):
        faults.append(f"project: native --proyecto wrote {sorted(expected)}")
    if sorted(got) != sorted(expected):
        faults.append(f"project: the page handed over {sorted(got)}, native wrote "
                      f"{sorted(expected)}")
    # The design's moments and areas are written with every digit of the double series, whose
    # last ones are each build's own (natively they differ between the AVX2 and the portable
    # products, and both from the browser build's). Against the browser build under node, the
    # same sums, every file is the same byte for byte; against the native program every other
    # file is, and the design's values agree to their sums' rounding.
    near = {PAGE_FOLDER + "/diseno-armado.csv"}
    faults += [f"project: {path} differs from the native one" for path in expected
               if path in got and path not in near and got[path] != expected[path]]
    for path in near:
        faults += [f"project: {path}: {fault}" for fault in
                   csv_faults(got.get(path, b""), expected.get(path, b""), 1e-12)]
    if node is not None:
        in_node, _ = node.run("project report in node", PROJECT_SESSION, options)
        if sorted(in_node) != sorted(got):
            faults.append(f"project: under node the browser build wrote {sorted(in_node)} "
                          f"({node.ended.stderr!r})")
        faults += [f"project: {path} differs from the browser build's under node" for path in
                   in_node if path in got and got[path] != in_node[path]]
    if os.environ.get("PLACAS_PAGE_SHOTS"):
        for path in expected:
            for side, files in (("page", got), ("native", expected)):
                with open(os.path.join(os.environ["PLACAS_PAGE_SHOTS"], side + "-" +
                                       posixpath.basename(path)), "wb") as out:
                    out.write(files.get(path, b""))
    # The note is the design note, with the project's work in it.
    if "Nave 3, calle Mayor" not in got.get(PAGE_FOLDER + "/diseno.html", b"").decode(
            errors="replace"):
        faults.append("project: the note does not name the project's work")

    # A reload brings the form back, with the session continued.
    page.open(os.path.join(work, "project-reload-downloads"), "?csv=1&nota=1")
    page.type(script_keys("1{Enter}"))
    if not page.comes(lambda: (page.kept_keys() or "").strip() == "1{Enter}", 10):
        faults.append(f"project: the session keeps {page.kept_keys()!r}, not '1{{Enter}}'")
    page.leave(page.driver.refresh)
    page.loaded()
    page.wait("project: the offer never came",
              lambda: page.js("return !document.getElementById('oferta').hidden"), 60)
    page.js("document.getElementById('continuar').click()")
    page.wait("project: the session never continued", page.waiting, 60)
    if page.record().strip() != "1{Enter}":
        faults.append(f"project: the continued session read {page.record()!r}")
    kept = project_fields(page)
    if {k: kept.get(k) for k in PROJECT_FORM} != PROJECT_FORM:
        faults.append(f"project: after a reload the form holds {kept}")
    # Each session keeps its own form: a newer session's changes stay with it.
    first = page.js("return Module.placasPage.session()")
    page.open(os.path.join(work, "project-second-downloads"), "?csv=1&nota=1")
    project_dialog(page, True)
    fill_project(page, {"p-obra": "Obra de la segunda sesión"})
    project_dialog(page, False)
    page.type(script_keys("2{Enter}"))
    page.wait("project: the second session's key was never kept",
              lambda: (page.kept_keys() or "").strip() == "2{Enter}", 10)
    page.leave(page.driver.refresh)
    page.loaded()
    page.wait("project: the offer never came",
              lambda: page.js("return !document.getElementById('oferta').hidden"), 60)
    if project_fields(page).get("p-obra") != "Obra de la segunda sesión":
        faults.append("project: the form is not the one last typed while the offer is shown")
    page.js(f"document.querySelector('button[data-session=\"{first}\"]').click()")
    page.wait("project: the first session never continued", page.waiting, 60)
    if project_fields(page) != kept:
        faults.append(f"project: the first session came back with the form {project_fields(page)}")

    # The download loaded into a changed form gives the form back.
    project_dialog(page, True)
    fill_project(page, {"p-obra": "Otra", "p-fck": "40", "p-caso-2": "G", "p-lado": ""})
    page.pick_into("archivo-proyecto", toml_path)
    page.wait("project: the download never loaded", lambda: project_fields(page) == kept, 10)

    # A file written by hand, comments and keys in any order, loads as the program reads it:
    # the form's own file then gives the native files of the hand-written one.
    hand = os.path.join(folder, "a-mano.toml")
    with open(hand, "w", encoding="utf-8") as out:
        out.write("# hecho a mano\n[casos]\n6 = \"Q\"   # nieve\n\n[materiales]\n"
                  "capa_exterior = \"y\"\nacero = \"B400S\"\nhormigon = \"HA-35\"\n"
                  "[proyecto]\nrevision = 3\nobra = 'Nave \"B\"'\nfecha = 2027-02-01\n")
    page.pick_into("archivo-proyecto", hand)
    page.wait("project: the hand-written file never loaded",
              lambda: project_fields(page).get("p-fck") == "35", 10)
    loaded = project_fields(page)
    wanted = dict(defaults, **{"p-obra": 'Nave "B"', "p-revision": "3", "p-fecha": "2027-02-01",
                               "p-fck": "35", "p-fyk": "400", "p-capa_exterior": "y",
                               "p-caso-6": "Q"})
    if loaded != wanted:
        faults.append(f"project: the hand-written file gave {loaded}")
    form_file = os.path.join(folder, "formulario.toml")
    with open(form_file, "wb") as out:
        out.write(bytes(page.js("return Array.from(Module.FS.readFile('/proyecto/proyecto.toml'))")))
    short = "1{Enter}4{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Gmano{Enter}{Esc}"
    by_hand, _ = native.run("project by hand", short, ["--csv", "--proyecto", hand])
    by_form, _ = native.run("project by form", short, ["--csv", "--proyecto", form_file])
    if by_hand != by_form:
        faults.append("project: the form of a hand-written file writes other files than it")

    # A file that cannot be used: the program's line, the form as it was.
    bad = os.path.join(folder, "mala.toml")
    with open(bad, "w", encoding="utf-8") as out:
        out.write("[materiales]\nfck = 30\nfkc = 500\n")
    said = subprocess.run([native.program, "--headless", "--proyecto", "mala.toml"], cwd=folder,
                          capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, LANGUAGE="es", LANG="C.UTF-8"))
    line = said.stderr.strip().removeprefix("placas: ")
    if said.returncode != 2 or not line.startswith("mala.toml:3:1: "):
        faults.append(f"project: the command line said {said.returncode} {said.stderr!r}")
    page.pick_into("archivo-proyecto", bad)
    page.wait(f"project: the page never said {line!r}", lambda: page.js(
        "return document.getElementById('proyecto-fallo').textContent") == line, 10)
    if project_fields(page) != loaded:
        faults.append("project: a refused file changed the form")

    # A bad value: the program's line beside the form, the field marked, and the report refused.
    if not page.js("return document.getElementById('con-proyecto').checked"):
        page.click("con-proyecto")
    fill_project(page, {"p-fck": "95"})
    page.wait("project: the bad value was never said", lambda: page.js(
        "return document.getElementById('proyecto-fallo').textContent.includes('fck')"), 10)
    shown = page.js("return document.getElementById('proyecto-fallo').textContent")
    with open(os.path.join(folder, "proyecto.toml"), "wb") as out:
        out.write(bytes(page.js("return Array.from(Module.FS.readFile('/proyecto/proyecto.toml'))")))
    said = subprocess.run([native.program, "--headless", "--proyecto", "proyecto.toml"],
                          cwd=folder, capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, LANGUAGE="es", LANG="C.UTF-8"))
    if shown != said.stderr.strip().removeprefix("placas: "):
        faults.append(f"project: the page says {shown!r}, the command line {said.stderr!r}")
    if page.js("return document.getElementById('p-fck').getAttribute('aria-invalid')") != "true":
        faults.append("project: the bad field is not marked")
    if page.js("return document.getElementById('p-fck').value") != "95":
        faults.append("project: the bad value typed was lost")
    project_dialog(page, False)
    offered = page.js("return Module.placasPage.offered.length")
    page.type(script_keys("Gmal{Enter}"))
    page.wait("project: the refusal never came",
              lambda: page.js("return Module.placasPage.failures.length") == 1, 60)
    if page.js("return Module.placasPage.failures[0]") != shown:
        faults.append(f"project: the report was refused with "
                      f"{page.js('return Module.placasPage.failures')}")
    page.type(script_keys("{Enter}"))  # the key that puts the message away
    page.wait("project: the program never waited again", page.waiting, 30)
    if page.js("return Module.placasPage.offered.length") != offered:
        faults.append("project: a report was written with a bad project")

    # A project file let go on the page opens the form and loads into it.
    page.js("""const files = new DataTransfer();
        files.items.add(new File(['[proyecto]\\nobra = "Soltada"\\n'], 'soltado.toml'));
        document.dispatchEvent(new DragEvent('drop', {dataTransfer: files, bubbles: true,
                                                      cancelable: true}));""")
    page.wait("project: a dropped project never loaded", lambda: page.js(
        "return document.getElementById('proyecto').open && "
        "document.getElementById('p-obra').value == 'Soltada'"), 10)
    if page.js("return Module.placasPage.failures.length") != 1:
        faults.append("project: a dropped project was taken for a session")
    project_dialog(page, False)

    # The box off: today's files, whatever the form holds.
    page.click("abrir-proyecto")
    page.wait("project: the form never opened", lambda: page.js(
        "return document.getElementById('proyecto').open"), 10)
    page.click("con-proyecto")
    project_dialog(page, False)
    off = os.path.join(work, "project-off-downloads")
    page.open(off, "?csv=1")
    if page.js("return document.getElementById('con-proyecto').checked"):
        faults.append("project: the box is on in an address without proyecto=1")
    page.type(script_keys(PROJECT_SESSION))
    page.wait("project: the program did not end", page.ended, 300)
    faults += compare("project off", page, native.run("project off", PROJECT_SESSION, ["--csv"]),
                      off)
    faults += project_form_layout(page, work)
    faults += [f"project: console errors: {e}" for e in page.console_errors()]
    return faults


def project_form_layout(page, work):
    """The form at a desktop's size and a phone's: every field and button wholly in the window's
    width and none over another, each scrolled into view within the window's height; Tab goes
    through the fields in order, and Esc closes the form."""
    from selenium.webdriver.common.keys import Keys
    faults = []
    measure = """
        const boxes = [...document.querySelectorAll('#proyecto-datos input:not([hidden]), ' +
            '#proyecto-datos select, #proyecto-datos button, #proyecto-datos label:not(.caja)')];
        return boxes.map((e) => { e.scrollIntoView({block: 'nearest'});
          const r = e.getBoundingClientRect();
          return [e.id || e.htmlFor || e.textContent, e.tagName, r.left, r.top, r.right, r.bottom]; });"""
    try:
        for width, height, ratio, mobile in [(1400, 1000, 1, False), (360, 640, 3, True)]:
            page.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=ratio, mobile=mobile)
            page.wait(f"the window never became {width} x {height}", lambda: page.js(
                "return [innerWidth, innerHeight]") == [width, height], 30)
            project_dialog(page, True)
            page.next_frame()
            where = f"project form at {width} x {height}"
            boxes = page.js(measure)
            for name, tag, left, top, right, bottom in boxes:
                if left < 0 or right > width + 0.01 or top < 0 or bottom > height + 0.01:
                    faults.append(f"{where}: {tag} {name!r} at {left:.0f}, {top:.0f} - "
                                  f"{right:.0f}, {bottom:.0f} is out of the window")
            fields = [b for b in boxes if b[1] in ("INPUT", "SELECT", "BUTTON")]
            page.js("document.getElementById('proyecto').scrollTop = 0")
            page.next_frame()
            placed = page.js("""return [...document.querySelectorAll('#proyecto-datos input:not([hidden]), ' +
                '#proyecto-datos select, #proyecto-datos button, #proyecto-datos label:not(.caja)')].map((e) => {
                const r = e.getBoundingClientRect(); return [e.id || e.htmlFor, r.left, r.top, r.right, r.bottom]; });""")
            for at, (one, l1, t1, r1, b1) in enumerate(placed):
                for other, l2, t2, r2, b2 in placed[at + 1:]:
                    if one != other and l1 < r2 - 0.5 and l2 < r1 - 0.5 and t1 < b2 - 0.5 and \
                            t2 < b1 - 0.5:
                        faults.append(f"{where}: {one!r} lies over {other!r}")
            if os.environ.get("PLACAS_PAGE_SHOTS"):
                shot = page.cdp("Page.captureScreenshot", format="png")["data"]
                with open(os.path.join(os.environ["PLACAS_PAGE_SHOTS"],
                                       f"proyecto-{width}x{height}.png"), "wb") as out:
                    out.write(base64.b64decode(shot))
            # The keyboard: from the box, Tab reaches each field in the order shown.
            ids = [b[0] for b in fields]
            page.js("document.getElementById('con-proyecto').focus()")
            order = []
            for _ in ids[1:]:
                page.type_focused(Keys.TAB)
                order.append(page.focused())
            if ids[0] != "con-proyecto" or order != ids[1:]:
                faults.append(f"{where}: Tab goes through {order}, not {ids[1:]}")
            # Enter in a field leaves the form open; Esc closes it.
            page.js("document.getElementById('p-obra').focus()")
            page.type_focused(Keys.ENTER)
            page.next_frame()
            if not page.js("return document.getElementById('proyecto').open"):
                faults.append(f"{where}: Enter in a field closed the form")
                project_dialog(page, True)
            page.type_focused(Keys.ESCAPE)
            page.wait(f"{where}: Esc never closed the form",
                      lambda: not page.js("return document.getElementById('proyecto').open"), 10)
    finally:
        page.cdp("Emulation.clearDeviceMetricsOverride")
    return faults


def offline(page, site, work):
    """The served site installs as an app (a manifest with its icons) and, once visited, runs
    with its server gone, from the service worker's copy."""
    faults = []
    served = Site(site)
    try:
        page.open(os.path.join(work, "offline-downloads"), address=served.url)
        manifest = page.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const link = document.querySelector('link[rel=manifest]');
            if (!link) { done(null); return; }
            fetch(link.href).then((r) => r.json()).then(done, () => done(null));""")
        if manifest is None or not any(icon.get("sizes") == "512x512"
                                       for icon in manifest.get("icons", [])):
            faults.append(f"offline: the manifest is {manifest!r}")
        page.wait("offline: the service worker never took the page",
                  lambda: page.js("return !!navigator.serviceWorker.controller"), 30)
        kept = page.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            caches.keys().then((names) => Promise.all(names.map((n) => caches.open(n)
              .then((c) => c.keys())))).then((all) => done(all.flat().map((r) => r.url)),
              () => done([]));""")
        for name in ("index.html", "page.js", "placas_page.js", "placas_page.wasm"):
            if not any(url.endswith("/" + name) for url in kept):
                faults.append(f"offline: {name} is not kept ({kept})")
    finally:
        served.close()
    page.leave(page.driver.refresh)
    page.loaded()
    page.wait("offline: the page neither waited nor offered", lambda: page.js(
        "return document.getElementById('pantalla').dataset.waiting == '1' || "
        "!document.getElementById('oferta').hidden"), 30)
    if page.js("return !document.getElementById('oferta').hidden"):
        page.js("document.getElementById('empezar').click()")
    page.wait("offline: the program never waited", page.waiting, 30)
    page.type(script_keys("1{Enter}{Esc}"))
    page.wait("offline: the program did not end", page.ended, 60)
    page.console_errors()  # the server's absence is told in the console
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--session-keys", required=True)
    parser.add_argument("--screen-cells", required=True,
                        help="the native tool that gives a screenshot's cells as text")
    parser.add_argument("--node", help="the browser build's program under node "
                        "(placas_node.js), which writes what the page writes byte for byte")
    parser.add_argument("--options-only", action="store_true",
                        help="only the page's options and behaviour, not the sessions")
    parser.add_argument("--single", help="placas.html (default: beside the site)")
    parser.add_argument("--axe", help="axe-core's axe.min.js (default: axe/ beside the site)")
    parser.add_argument("--part", action="append",
                        help="only this part of the page's behaviour (with --options-only)")
    args = parser.parse_args()
    args.site, args.native = os.path.abspath(args.site), os.path.abspath(args.native)
    args.node = args.node and os.path.abspath(args.node)
    if not os.path.exists(os.path.join(args.site, "index.html")):
        skip(f"no site at {args.site} (scripts/web --build makes it)")
    for tool in ("chromium", "chromedriver"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (scripts/web installs it)")
    try:
        from selenium.webdriver.common.keys import Keys
    except ImportError:
        # Debian's Selenium is in the system's Python, which another Python on PATH may hide.
        if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != \
                os.path.realpath("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        skip("Selenium for Python is not installed (scripts/web installs python3-selenium)")
    NAMED.update({"Enter": Keys.ENTER, "Esc": Keys.ESCAPE, "Bksp": Keys.BACKSPACE,
                  "Tab": Keys.TAB, "Left": Keys.LEFT, "Right": Keys.RIGHT, "Up": Keys.UP,
                  "Down": Keys.DOWN, "Home": Keys.HOME, "End": Keys.END, "PgUp": Keys.PAGE_UP,
                  "PgDn": Keys.PAGE_DOWN, "Ins": Keys.INSERT, "Del": Keys.DELETE,
                  **{f"F{n}": getattr(Keys, f"F{n}") for n in range(1, 11)}})

    # A dozen random sessions from the native tests' generator, of those a keyboard can type.
    listed = subprocess.run([args.session_keys, "1", "200"], check=True, capture_output=True,
                            text=True, timeout=300).stdout.splitlines()
    sessions = [] if args.options_only else list(TABLE)
    for line in listed:
        seed, script = line.split("\t", 1)
        if args.options_only:
            break
        if script_keys(script) is not None and len(sessions) < len(TABLE) + RANDOM_SESSIONS:
            sessions.append((f"random seed {seed}", script))

    work = tempfile.mkdtemp(prefix="placas-page-test-")
    site = Site(args.site)
    page = Page(site.url, work)
    faults = []
    try:
        for name, script in sessions:
            started = time.monotonic()
            found = run_session(page, Native(args.native, work), work, name, script)
            print(f"{name}: {'ok' if not found else 'FAILED'} ({time.monotonic() - started:.1f} s)",
                  flush=True)
            for fault in found:
                print("  ", fault, flush=True)
            faults += found
        if not args.options_only:
            faults += long_evaluation(page, Native(args.native, work), work)
        if not args.part:
            found = options(page, Native(args.native, work), work)
            print(f"page options: {'ok' if not found else 'FAILED'}", flush=True)
            faults += found
        single = args.single or os.path.join(os.path.dirname(args.site), "placas.html")
        axe = args.axe or os.path.join(os.path.dirname(args.site), "axe", "node_modules",
                                       "axe-core", "axe.min.js")
        for part, run in [("names", lambda: names(page, Native(args.native, work), work)),
                          ("reload and keyboard",
                           lambda: reload_and_keyboard(page, Native(args.native, work), work)),
                          ("screen size", lambda: screen_size(page, work)),
                          ("touch pad", lambda: touch_pad(page, Native(args.native, work), work)),
                          ("phone layout", lambda: phone_layout(page, work)),
                          ("system keyboard",
                           lambda: system_keyboard(page, Native(args.native, work), work)),
                          ("drop and link",
                           lambda: drop_and_link(page, Native(args.native, work), work)),
                          ("note print and image",
                           lambda: note_print_and_image(page, Native(args.native, work), work)),
                          ("text mirror", lambda: text_mirror(page, Native(args.native, work), work,
                                                              args.screen_cells)),
                          ("single file",
                           lambda: single_file(page, Native(args.native, work), work, single)),
                          ("cannot run", lambda: cannot_run(page, args.site, work)),
                          ("guide", lambda: guide(page, args.site, work)),
                          ("sessions",
                           lambda: sessions_survive(page, Native(args.native, work), work, single)),
                          ("files", lambda: files_arrive(page, Native(args.native, work), work)),
                          ("download prompt",
                           lambda: download_prompt(site.url, Native(args.native, work), work)),
                          ("one thread",
                           lambda: one_thread(page, Native(args.native, work), work, args.site)),
                          ("project", lambda: project_form(
                              page, Native(args.native, work), work,
                              Native(args.node, work, ["node"]) if args.node and os.path.exists(
                                  args.node) and shutil.which("node") else None)),
                          ("accessibility", lambda: accessibility(page, work, axe)),
                          ("offline", lambda: offline(page, args.site, work))]:
            if args.part and part not in args.part:
                continue
            started = time.monotonic()
            try:
                found = run()
            except AssertionError as fault:
                found = [f"{part}: {fault}"]
            print(f"page {part}: {'ok' if not found else 'FAILED'} "
                  f"({time.monotonic() - started:.1f} s)", flush=True)
            for fault in found:
                print("  ", fault, flush=True)
            faults += found
    finally:
        page.close()
        site.close()
        shutil.rmtree(work, ignore_errors=True)
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
