#!/usr/bin/env python3
"""Packs a folder as the portable zip, the same bytes for the same files wherever it is made.

    portable_zip.py ZIP FOLDER NAME

Every file of FOLDER (sorted, '/' separators) goes into ZIP under NAME/, compressed at one level,
with the date of SOURCE_DATE_EPOCH (else 1 January 1980, the oldest a zip can hold), no owner and
no extra fields: neither the files' own dates nor the user who builds changes a byte.
"""
import os
import sys
import time
import zipfile

OLDEST = 315532800  # 1980-01-01 00:00:00 UTC


def entries(folder):
    names = []
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            names.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    return sorted(names)


def pack(zip_path, folder, name, epoch):
    stamp = time.gmtime(max(epoch, OLDEST))[:6]
    temporary = zip_path + ".tmp"
    with zipfile.ZipFile(temporary, "w") as archive:
        for relative in entries(folder):
            info = zipfile.ZipInfo(f"{name}/{relative}", date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix owner or mode
            info.external_attr = 0x20  # the archive attribute, as Windows' own zips have
            with open(os.path.join(folder, relative), "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    os.replace(temporary, zip_path)


def main(arguments):
    if len(arguments) != 3:
        sys.exit("usage: portable_zip.py ZIP FOLDER NAME")
    zip_path, folder, name = arguments
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", OLDEST))
    pack(zip_path, folder, name, epoch)


if __name__ == "__main__":
    main(sys.argv[1:])
