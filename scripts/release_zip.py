#!/usr/bin/env python3
"""Packs the release: the stripped executable, the user's guide and the executable's checksum.

    release_zip.py ZIP EXE GUIDE VERSION EPOCH

GUIDE is the guide as kept in the repository (UTF-8, LF); the zip holds it as 说明.txt in code
page 936 with CR LF, "@VERSION@" replaced by VERSION; a name that is not ASCII is stored in code
page 936 and again in UTF-8. EPOCH (seconds, the commit's date) is every entry's time. The same inputs give the same bytes on any machine with the same zlib: the entries
in a fixed order, each with the same time, attributes and compression, and nothing of the machine,
the user or the clock.
"""

import hashlib
import os
import struct
import sys
import time
import zipfile
import zlib

EXE_NAME = "Dorvane.exe"
GUIDE_NAME = "说明.txt"
SUMS_NAME = "SHA256SUMS"


class Entry(zipfile.ZipInfo):
    """An entry whose name is stored in code page 936 without the UTF-8 flag, with the same name
    in UTF-8 beside it in Info-ZIP's Unicode Path field. Windows' own zip folders read a name
    without the flag in the system's code page (936 on the Chinese systems the program is made
    for), and Windows 7's read no other; 7-Zip, unzip and the archivers of other systems would read
    those bytes as code page 437, and take the UTF-8 name from the field instead."""

    def _encodeFilenameFlags(self):  # noqa: N802 (zipfile's name)
        return self.filename.encode("gbk"), self.flag_bits


def unicode_path_field(name):
    """Info-ZIP's Unicode Path extra field (0x7075, APPNOTE.TXT 4.6.9): version 1, the CRC-32 of
    the name as the header stores it (so a tool can tell the field belongs to that name), and the
    name in UTF-8. An ASCII name needs none."""
    if name.isascii():
        return b""
    stored = name.encode("gbk")
    body = struct.pack("<BI", 1, zlib.crc32(stored)) + name.encode("utf-8")
    return struct.pack("<HH", 0x7075, len(body)) + body


def entry(name, epoch):
    # DOS times hold years from 1980 on, in steps of two seconds; UTC, so the time zone of the
    # machine that packs it changes nothing.
    stamp = time.gmtime(max(epoch, 315532800))
    info = Entry(name, date_time=stamp[:6])
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 0  # MS-DOS: the attributes below are Windows' own
    info.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE, as Windows marks a file it unpacks
    # zipfile writes it into both the local and the central header.
    info.extra = unicode_path_field(name)
    return info


def guide_bytes(path, version):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if "@VERSION@" not in text:
        raise SystemExit("%s: no @VERSION@ to put the version in" % path)
    text = text.replace("@VERSION@", version).replace("\r\n", "\n").replace("\n", "\r\n")
    try:
        return text.encode("gbk")
    except UnicodeEncodeError as e:
        # An error here, not a question mark for the reader.
        line = text.count("\n", 0, e.start) + 1
        raise SystemExit("%s: line %d: %s has no form in code page 936"
                         % (path, line, text[e.start:e.end]))


def main(args):
    if len(args) != 5:
        raise SystemExit(__doc__)
    zip_path, exe_path, guide_path, version, epoch = args
    with open(exe_path, "rb") as f:
        exe = f.read()
    files = [
        (EXE_NAME, exe),
        (GUIDE_NAME, guide_bytes(guide_path, version)),
        # sha256sum's own form, so `sha256sum -c SHA256SUMS` checks it.
        (SUMS_NAME, ("%s  %s\n" % (hashlib.sha256(exe).hexdigest(), EXE_NAME)).encode("ascii")),
    ]
    partial = zip_path + ".partial"
    with zipfile.ZipFile(partial, "w") as z:
        for name, data in files:
            z.writestr(entry(name, int(epoch)), data, compresslevel=9)
    os.replace(partial, zip_path)


if __name__ == "__main__":
    main(sys.argv[1:])
