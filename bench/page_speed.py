#!/usr/bin/env python3
"""Speed of the page against the native program on one thread (a benchmark, not a test).

  bench/page_speed.py [--site build-web/site] [--native build/placas] [--runs 3]

Prints the page's start-up to its first frame, and the time one Rectangular evaluation at 100
divisions and 100 terms takes in the page from its last Enter until the program waits again (the
evaluation, its plots and the results), as the page's own clock tells it: from the key that
woke the program to its next wait, without the browser driver's polling. The native figure on one thread is bench_evaluation's.
"""

import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402

FIELDS = "D100{Enter}I100{Enter}2{Enter}{Enter}{Enter}{Enter}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default="build-web/site")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    try:
        from selenium.webdriver.common.keys import Keys
    except ImportError:
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    page_test.NAMED.update({"Enter": Keys.ENTER, "Esc": Keys.ESCAPE})
    site = page_test.Site(os.path.abspath(args.site))
    work = tempfile.mkdtemp(prefix="placas-page-speed-")
    page = page_test.Page(site.url, work)
    first_frames, page_runs = [], []
    try:
        for run in range(args.runs):
            page.open(os.path.join(work, f"run{run}"))
            first_frames.append(page.js("return Module.placasPage.firstFrameMs"))
            page.type(page_test.script_keys(FIELDS))
            page.wait("no wait in the last field", lambda: page.js(
                "return document.getElementById('pantalla').dataset.waiting") == "1")
            page.type(page_test.script_keys("{Enter}"))
            page.wait("the evaluation did not end", lambda: page.js(
                "return document.getElementById('pantalla').dataset.waiting") == "1", 300)
            page_runs.append(page.js(
                "return Module.placasPage.waitedAt - Module.placasPage.wokeAt") / 1000)
    finally:
        page.close()
        site.close()
    print(f"page start-up to the first frame: {statistics.median(first_frames):.0f} ms (median)")
    print(f"evaluation 100 x 100 Rectangular in the page, Enter to the next wait (evaluation, "
          f"plots, results): {statistics.median(page_runs) * 1000:.0f} ms (median); compare "
          f"build/bench_evaluation --benchmark_filter=fast1/Rectangular/100/100")


if __name__ == "__main__":
    main()
