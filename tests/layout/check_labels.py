#!/usr/bin/env python3
"""Every test ctest knows in the build folder has exactly one label, and it is one of the kinds.

    check_labels.py CTEST BUILD_DIR LABEL...

ctest lists the tests (`--show-only=json-v1`) as `ctest -L` would pick them, with those that
gtest_discover_tests found in the test programs. A test with no label, two, or one not in the
list is named and fails the check; so does a kind that no test has (a test program whose tests
were not found), and a list without this test itself, which would be a list of something else.
"""

import json
import pathlib
import subprocess
import sys
import tempfile

SELF = "Labels.EveryTestHasOne"


def main():
    ctest, build, kinds = sys.argv[1], sys.argv[2], sys.argv[3:]
    # ctest writes its log of the run (Testing/Temporary/LastTest.log) in the folder it runs in,
    # even to list the tests; in the build folder that would replace the log of the run this test
    # is part of, where scripts/test reads why tests were skipped. So the tests are listed from a
    # folder of its own that takes them from the build folder.
    with tempfile.TemporaryDirectory(prefix="placas-labels-") as scratch:
        build_path = pathlib.Path(build).resolve().as_posix()
        (pathlib.Path(scratch) / "CTestTestfile.cmake").write_text(f'subdirs("{build_path}")\n')
        listed = subprocess.run([ctest, "--show-only=json-v1"], cwd=scratch,
                                capture_output=True, text=True, timeout=120)
    if listed.returncode != 0:
        print(f"ctest --show-only failed: {listed.stderr}")
        return 1
    tests = json.loads(listed.stdout)["tests"]
    faults = []
    by_kind = {kind: 0 for kind in kinds}
    for test in tests:
        labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"),
                      [])
        if len(labels) != 1 or labels[0] not in by_kind:
            faults.append(f"{test['name']}: labels {labels}, not one of {kinds}")
        else:
            by_kind[labels[0]] += 1
    names = {test["name"] for test in tests}
    if SELF not in names:
        faults.append(f"ctest in {build} does not list {SELF} among its {len(tests)} tests")
    faults += [f"no test is labelled {kind}" for kind, count in by_kind.items() if count == 0]
    print(", ".join(f"{kind} {count}" for kind, count in by_kind.items()) +
          f": {len(tests)} tests")
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
