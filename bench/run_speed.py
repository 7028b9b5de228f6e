#!/usr/bin/env python3
"""Wall time of whole headless runs, process start included: the empty key script, the run
D100{Enter}I60 {Enter}2{Enter}{Enter}{Enter}{Enter}{Enter} and the same at 200 divisions and 200
terms, timed from Python around each process, medians of many runs. Several programs are timed
side by side, their runs interleaved, so that the machine's load falls on all of them alike.

    bench/run_speed.py [--runs N] [--reference /bin/true] build/placas [other/placas ...]
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

SESSIONS = {
    "empty key script": "",
    "D100 I60 Rectangular": "D100{Enter}I60 {Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}",
    "D200 I200 Rectangular": "D200{Enter}I200{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}",
}


def timed(command, folder):
    start = time.perf_counter()
    subprocess.run(command, cwd=folder, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--reference", default="/bin/true",
                        help="a program timed the same way, for the cost of starting any process")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="placas-run-speed-") as folder:
        commands = {}
        for name, keys in SESSIONS.items():
            script = os.path.join(folder, f"keys{len(commands)}.txt")
            with open(script, "w", encoding="utf-8") as f:
                f.write(keys)
            for program in args.programs:
                commands[(name, program)] = [os.path.abspath(program), "--headless", "--keys",
                                             script]
        commands[("reference", args.reference)] = [args.reference]
        for command in commands.values():  # warm the page cache
            timed(command, folder)
        times = {key: [] for key in commands}
        for _ in range(args.runs):
            for key, command in commands.items():
                times[key].append(timed(command, folder))

    print(f"load average: {os.getloadavg()[0]:.2f}; {args.runs} runs each, medians in ms")
    for (name, program), values in times.items():
        print(f"{name:24} {program:40} median {statistics.median(values):7.2f}"
              f"  min {min(values):7.2f}")


if __name__ == "__main__":
    main()
