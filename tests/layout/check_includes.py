#!/usr/bin/env python3
"""Checks the direction of the program's #include lines, as docs/code-map.md states it.

- No folder of the emulated machine (model, app, analysis, platform, ui, plot, report) includes
  anything from host/, directly or through another header.
- The folders read bottom to top: model/ (the shared records, the Host interface, the worker pool)
  includes only model/ and platform/; app/ (the start-up and the command loop) is included by
  host/ alone, so no other machine folder reaches it.
- platform/ knows nothing of plates: it includes only platform/.
- analysis/ knows nothing of the screen: nothing it includes, directly or not, is a screen,
  toolkit, plot or report header.

Prints each line that breaks a rule and exits 1; exits 0 when every rule holds.
"""
import pathlib
import re
import sys

SRC = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "src")
MACHINE = ("model", "app", "analysis", "platform", "ui", "plot", "report")
SCREEN = ("platform/ScreenDevice.h", "platform/Presenter.h", "platform/NumberText.h",
          "platform/LineTrail.h", "platform/FarClip.h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def closure(name, seen):
    """Every project header that `name` includes, directly or not."""
    path = SRC / name
    if name in seen or not path.is_file():
        return seen
    seen.add(name)
    for included in includes(path):
        closure(included, seen)
    return seen


faults = []
files = sorted(p for p in SRC.rglob("*") if p.suffix in (".h", ".cpp"))
if not files:
    sys.exit(f"no source files under {SRC}")
for path in files:
    name = path.relative_to(SRC).as_posix()
    folder = name.split("/")[0]
    if folder not in MACHINE:
        continue
    direct = includes(path)
    reached = set()
    for included in direct:
        closure(included, reached)
    for included in sorted(reached):
        if included.startswith("host/"):
            how = "includes" if included in direct else "reaches through its includes"
            faults.append(f"{name} {how} {included}: the machine's folders never use host/")
    if folder != "app":
        for included in sorted(reached):
            if included.startswith("app/"):
                how = "includes" if included in direct else "reaches through its includes"
                faults.append(f"{name} {how} {included}: only host/ uses the command loop")
    if folder == "model":
        for included in direct:
            if included.split("/")[0] not in ("model", "platform") and "/" in included:
                faults.append(f"{name} includes {included}: model/ is the ground every folder "
                              "stands on")
    if folder == "platform":
        for included in direct:
            if not included.startswith("platform/") and "/" in included:
                faults.append(f"{name} includes {included}: platform/ knows nothing of plates")
    if folder == "analysis":
        for included in sorted(reached):
            top = included.split("/")[0]
            if top in ("ui", "plot", "report") or included in SCREEN:
                faults.append(f"{name} reaches {included}: analysis/ knows nothing of the screen")

for fault in faults:
    print(fault)
print(f"{len(files)} files read, {len(faults)} faults")
sys.exit(1 if faults else 0)
