#!/usr/bin/env python3
"""Prints each entry's name of a zip the two ways zip tools read it, one entry a line:

    NAME-AS-WINDOWS-READS-IT <TAB> UNICODE-NAME

The first is the header's name in code page 936, as Windows' own zip folders read a name without
the UTF-8 flag on a Chinese system; the second is the name that Info-ZIP's Unicode Path extra
field (0x7075) gives 7-Zip, unzip and the rest, or "-" when the entry has none. The field must be
the same in the local and the central header and its CRC-32 must be that of the stored name, or
a tool ignores it: either fault is printed in place of the name.

    zip_names.py ZIP
"""

import struct
import sys
import zipfile
import zlib


def unicode_path(extra, stored):
    """The UTF-8 name of the 0x7075 field in `extra`, '-' without one, or what is wrong."""
    pos = 0
    while pos + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, pos)
        body = extra[pos + 4:pos + 4 + size]
        pos += 4 + size
        if tag != 0x7075:
            continue
        if len(body) < 5 or body[0] != 1:
            return "version %r, not 1" % body[:1]
        if struct.unpack_from("<I", body, 1)[0] != zlib.crc32(stored):
            return "a CRC-32 that is not the stored name's"
        try:
            return body[5:].decode("utf-8")
        except UnicodeDecodeError:
            return "a name that is not UTF-8"
    return "-"


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            # zipfile decodes a name without the flag as code page 437; those are its bytes.
            stored = info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
            windows = "(UTF-8 flag)" if info.flag_bits & 0x800 else stored.decode("gbk")
            central = unicode_path(info.extra, stored)
            name_length, extra_length = struct.unpack_from("<HH", data, info.header_offset + 26)
            start = info.header_offset + 30 + name_length
            local = unicode_path(data[start:start + extra_length], stored)
            if local != central:
                central = "local %s, central %s" % (local, central)
            print("%s\t%s" % (windows, central))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    main(sys.argv[1])
