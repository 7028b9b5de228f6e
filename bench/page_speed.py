#!/usr/bin/env python3
"""Speed of the page against the native program on one thread (a benchmark, not a test).

  bench/page_speed.py [--site build-web/site] [--runs 3] [--size 100]

Prints the page's start-up to its first frame, and the time one Rectangular evaluation at `size`
divisions and terms takes in the page from its last Enter until the program waits again (the
evaluation, its plots and the results), as the page's own clock tells it: from the key that
woke the program to its next wait, without the browser driver's polling. The page is measured
twice, runs interleaved: served cross-origin isolated (the program on threads) and served with
neither header and past its service worker (the program on one thread). The native figure on one
thread is bench_evaluation's.
"""

import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default="build-web/site")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--size", type=int, default=100)
    args = parser.parse_args()
    try:
        from selenium.webdriver.common.keys import Keys
    except ImportError:
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    page_test.NAMED.update({"Enter": Keys.ENTER, "Esc": Keys.ESCAPE})
    fields = f"D{args.size}{{Enter}}I{args.size}{{Enter}}2{{Enter}}{{Enter}}{{Enter}}{{Enter}}"
    sites = {"threads": page_test.Site(os.path.abspath(args.site)),
             "one thread": page_test.Site(os.path.abspath(args.site), isolated=False)}
    work = tempfile.mkdtemp(prefix="placas-page-speed-")
    page = page_test.Page(sites["threads"].url, work)
    page.cdp("Network.enable")
    first_frames = {mode: [] for mode in sites}
    page_runs = {mode: [] for mode in sites}
    threads = {}
    try:
        for run in range(args.runs):
            for mode, site in sites.items():
                # Past the service worker, which would isolate the plain site from its second
                # visit on.
                page.cdp("Network.setBypassServiceWorker", bypass=True)
                page.url = site.url
                page.open(os.path.join(work, f"run{run}-{mode}"))
                threads[mode] = page.js("return Module.placasPage.threads")
                first_frames[mode].append(page.js("return Module.placasPage.firstFrameMs"))
                page.type(page_test.script_keys(fields))
                page.wait("no wait in the last field", lambda: page.js(
                    "return document.getElementById('pantalla').dataset.waiting") == "1")
                page.type(page_test.script_keys("{Enter}"))
                page.wait("the evaluation did not end", lambda: page.js(
                    "return document.getElementById('pantalla').dataset.waiting") == "1", 300)
                page_runs[mode].append(page.js(
                    "return Module.placasPage.waitedAt - Module.placasPage.wokeAt") / 1000)
    finally:
        page.close()
        for site in sites.values():
            site.close()
    for mode in sites:
        print(f"{mode} ({threads[mode]}): start-up to the first frame "
              f"{statistics.median(first_frames[mode]):.0f} ms; Rectangular {args.size} x "
              f"{args.size}, Enter to the next wait (evaluation, plots, results): "
              f"{statistics.median(page_runs[mode]) * 1000:.0f} ms (median of "
              f"{len(page_runs[mode])}: {', '.join(f'{t * 1000:.0f}' for t in page_runs[mode])})")
    print(f"compare build/bench_evaluation --benchmark_filter=fast1/Rectangular/{args.size}/"
          f"{args.size}")


if __name__ == "__main__":
    main()
