#!/usr/bin/env python3
"""What makes two packages of one source differ besides their files' bytes, read from the .deb.

    deb_members.py DEB EPOCH

Checks that the ar members (debian-binary, control.tar.gz, data.tar.gz) and every member of
the two tar archives are dated EPOCH and owned by root (0/0, names root/root), that the file
list (data.tar) is sorted by name (control.tar's order is cpack's own, fixed), and that no gzip
stream (the two archives, and every .gz file the package holds) records a time or a file name.
Prints every fault; status 1 if any.
"""
import io
import sys
import tarfile

faults = []


def fault(text):
    faults.append(text)


def ar_members(data):
    """The members of a common-format ar archive: (name, mtime, uid, gid, mode, bytes)."""
    if data[:8] != b"!<arch>\n":
        raise SystemExit("not an ar archive")
    offset = 8
    members = []
    while offset < len(data):
        header = data[offset:offset + 60]
        if len(header) < 60 or header[58:60] != b"`\n":
            raise SystemExit(f"bad ar header at byte {offset}")
        name = header[0:16].decode().rstrip().rstrip("/")
        size = int(header[48:58])
        members.append((name, int(header[16:28]), int(header[28:34]), int(header[34:40]),
                        int(header[40:48], 8), data[offset + 60:offset + 60 + size]))
        offset += 60 + size + (size & 1)
    return members


def check_gzip_header(what, stream):
    # RFC 1952: ID1 ID2 CM FLG MTIME(4) XFL OS; FLG bit 3 says a file name follows.
    if stream[:2] != b"\x1f\x8b":
        fault(f"{what} is not gzip")
        return
    mtime = int.from_bytes(stream[4:8], "little")
    if mtime != 0:
        fault(f"{what}'s gzip header records the time {mtime}")
    if stream[3] & 0x08:
        fault(f"{what}'s gzip header records a file name")


def check_tar(what, stream, epoch, sorted_by_name):
    check_gzip_header(what, stream)
    with tarfile.open(fileobj=io.BytesIO(stream), mode="r:gz") as archive:
        entries = archive.getmembers()
        if not entries:
            fault(f"{what} is empty")
        names = [entry.name.rstrip("/") for entry in entries]
        if sorted_by_name and names != sorted(names):
            fault(f"{what}'s members are not sorted by name: {names}")
        for entry in entries:
            if entry.mtime != epoch:
                fault(f"{what}: {entry.name} is dated {entry.mtime}, not {epoch}")
            if (entry.uid, entry.gid, entry.uname, entry.gname) != (0, 0, "root", "root"):
                fault(f"{what}: {entry.name} belongs to {entry.uid}/{entry.gid} "
                      f"({entry.uname}/{entry.gname})")
            if entry.isfile() and entry.name.endswith(".gz"):
                check_gzip_header(f"{what}: {entry.name}", archive.extractfile(entry).read(10))
        return [entry.name for entry in entries]


def main():
    deb, epoch = sys.argv[1], int(sys.argv[2])
    with open(deb, "rb") as f:
        members = ar_members(f.read())
    names = [member[0] for member in members]
    if names != ["debian-binary", "control.tar.gz", "data.tar.gz"]:
        fault(f"the .deb's members are {names}")
    listed = {}
    for name, mtime, uid, gid, _mode, content in members:
        if mtime != epoch:
            fault(f"the .deb's {name} is dated {mtime}, not {epoch}")
        if (uid, gid) != (0, 0):
            fault(f"the .deb's {name} belongs to {uid}/{gid}")
        if name.endswith(".tar.gz"):
            listed[name] = check_tar(name, content, epoch, name.startswith("data."))
    if not any(name.endswith(".gz") for name in listed.get("data.tar.gz", [])):
        fault("data.tar.gz holds no .gz file: the compressed manual pages are missing")
    for text in faults:
        print(f"FAIL: {text}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
