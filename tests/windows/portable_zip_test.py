#!/usr/bin/env python3
"""The portable zip's packer (windows/portable/portable_zip.py): the same files give the same
bytes, whatever their own dates and whoever packs them; every file is there, whole, under the
folder's name, in order, dated SOURCE_DATE_EPOCH; and the zip scripts/windows built holds the
program, the launchers, the guide and the licences, with Windows' line ends in the launchers.

    portable_zip_test.py PACKER WINDOWS_BUILD_DIR VERSION
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

FILES = {"placas.exe": b"MZ" + bytes(range(256)) * 64, "guia.txt": "Guía\r\n".encode(),
         "placas-csv.cmd": b"@echo off\r\n", "sub/LICENSE.txt": b"MIT\r\n"}


def pack(packer, folder, zip_path, epoch):
    environment = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
    subprocess.run([sys.executable, packer, zip_path, folder, "placas-1.2.3-win64"], check=True,
                   env=environment)
    with open(zip_path, "rb") as file:
        return file.read()


def main(arguments):
    packer, build_dir, version = arguments
    faults = []
    checks = 0
    with tempfile.TemporaryDirectory() as scratch:
        folder = os.path.join(scratch, "stage")
        for name, data in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as file:
                file.write(data)
        epoch = 1767225600  # 2026-01-01 00:00:00 UTC
        first = pack(packer, folder, os.path.join(scratch, "one.zip"), epoch)
        # The files' own dates and modes changed: the same bytes all the same.
        for name in FILES:
            os.utime(os.path.join(folder, name), (1, 1))
            os.chmod(os.path.join(folder, name), 0o600)
        second = pack(packer, folder, os.path.join(scratch, "two.zip"), epoch)
        checks += 1
        if first != second:
            faults.append("the same files packed twice gave different bytes")
        checks += 1
        if pack(packer, folder, os.path.join(scratch, "three.zip"), epoch + 86400) == first:
            faults.append("another SOURCE_DATE_EPOCH gave the same bytes")
        with zipfile.ZipFile(os.path.join(scratch, "one.zip")) as archive:
            infos = archive.infolist()
            names = [info.filename for info in infos]
            checks += 1
            expected = sorted(f"placas-1.2.3-win64/{name}" for name in FILES)
            if names != expected:
                faults.append(f"the entries are {names}, not {expected}")
            for info in infos:
                checks += 1
                data = archive.read(info)
                if data != FILES[info.filename.split("/", 1)[1]]:
                    faults.append(f"{info.filename} is not the file packed")
                if info.date_time != (2026, 1, 1, 0, 0, 0) or info.extra:
                    faults.append(f"{info.filename}: dated {info.date_time}, extra {info.extra!r}")
                if info.create_system != 0 or info.compress_type != zipfile.ZIP_DEFLATED:
                    faults.append(f"{info.filename}: made on {info.create_system}, compressed "
                                  f"as {info.compress_type}")

    built = os.path.join(build_dir, f"placas-{version}-win64.zip")
    if os.path.exists(built):
        folder = f"placas-{version}-win64"
        with zipfile.ZipFile(built) as archive:
            names = set(archive.namelist())
            wanted = {f"{folder}/{name}" for name in
                      ("placas.exe", "placas-csv.cmd", "placas-nota.cmd", "placas-excel.cmd", "guia.cmd",
                       "guia.html", "LICENSE.txt", "FONT-LICENSE.txt")}
            checks += 1
            if not wanted <= names:
                faults.append(f"the built zip lacks {sorted(wanted - names)}")
            for name in sorted(n for n in names if n.endswith(".cmd")):
                checks += 1
                text = archive.read(name)
                if b"\n" in text.replace(b"\r\n", b"") or not text.endswith(b"\r\n"):
                    faults.append(f"{name} has line ends other than CR LF")
                if b"%~dp0" not in text:
                    faults.append(f"{name} does not start what is beside it")
                # What it starts is in the zip.
                for started in re.findall(rb'%~dp0([^"%\r\n]+)"', text):
                    if f"{folder}/{started.decode()}" not in names:
                        faults.append(f"{name} starts {started.decode()}, which the zip lacks")
    else:
        print(f"(no {built}: the built zip was not looked at; scripts/windows makes it)")
    for fault in faults:
        print(f"FAULT: {fault}")
    print(f"{checks - len(faults)} passed, {len(faults)} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
