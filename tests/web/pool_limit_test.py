#!/usr/bin/env python3
"""The browser build's program on threads, asked for more threads than its pool of workers holds,
must refuse the ones beyond it and finish on the ones it has. A thread started beyond the pool
could begin only once the program's own thread is idle, which a waiting evaluation never is: the
run would hang for ever. Run under node with the evaluation's timing program, whose pool is 16.

Exits 77 (skipped, with the reason) when node or the browser build is missing.
"""

import shutil
import subprocess
import sys

SKIP = 77


def main():
    program = sys.argv[1]
    node = shutil.which("node")
    if node is None:
        print("SKIPPED: node is not installed (scripts/web installs it)")
        return SKIP
    try:
        open(program).close()
    except OSError:
        print(f"SKIPPED: no {program} (scripts/web --build makes it)")
        return SKIP
    try:
        ended = subprocess.run([node, program, "40", "32", "2"], capture_output=True, text=True,
                               timeout=120, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        print("FAIL: asked for 32 threads with 16 workers, the program never ended")
        return 1
    print(ended.stdout, ended.stderr, sep="", end="")
    if ended.returncode != 0 or "32 thread(s) asked, 16 in the pool" not in ended.stdout:
        print(f"FAIL: status {ended.returncode}; expected 32 threads asked and 16 in the pool")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
