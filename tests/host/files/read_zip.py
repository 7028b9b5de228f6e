#!/usr/bin/env python3
"""Reads a zip archive back with Python's zipfile module, a reader that is not our own, and
checks it against the files it should hold: FOLDER/NAME for each NAME, in the archive's order,
every byte equal, every member stored (uncompressed), its CRC right and dated 1980-01-01 00:00.

Usage: read_zip.py ARCHIVE FOLDER NAME... Prints what differs and exits 1; exits 0 when all holds.
"""

import sys
import zipfile
from pathlib import Path


def main():
    archive, folder, names = sys.argv[1], Path(sys.argv[2]), sys.argv[3:]
    faults = []
    with zipfile.ZipFile(archive) as zipped:
        broken = zipped.testzip()
        if broken is not None:
            faults.append(f"{broken}: its CRC or header is wrong")
        members = zipped.infolist()
        found = [member.filename for member in members]
        if found != names:
            faults.append(f"members {found}, expected {names}")
        for member in members:
            if member.compress_type != zipfile.ZIP_STORED:
                faults.append(f"{member.filename}: compressed ({member.compress_type})")
            if member.date_time != (1980, 1, 1, 0, 0, 0):
                faults.append(f"{member.filename}: dated {member.date_time}")
            if member.filename not in names:
                continue
            expected = (folder / member.filename).read_bytes()
            read = zipped.read(member)
            if read != expected:
                faults.append(f"{member.filename}: {len(read)} bytes read, "
                              f"{len(expected)} expected, or other bytes")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
