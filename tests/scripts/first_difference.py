#!/usr/bin/env python3
"""Says where two builds of the same file first differ.

    first_difference.py A B

Silent with exit code 0 when A and B are the same bytes. Otherwise prints one line and exits 1:
for a PE executable the header field or the section the first differing byte lies in, for a
zip the first entry whose name, time, attributes or contents differ, for anything else the
offset.
"""

import struct
import sys
import zipfile


def first_offset(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def pe_place(data, at):
    """The part of a PE file that byte `at` belongs to, or None when it is no PE file."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    sections, _, symbols, symbol_count, optional_size = struct.unpack_from("<HIIIH", data, pe + 6)
    optional = pe + 24
    fields = [(pe + 8, 4, "the COFF header's TimeDateStamp"), (optional + 64, 4, "the CheckSum")]
    for start, size, name in fields:
        if start <= at < start + size:
            return name
    table = optional + optional_size
    if at < pe:
        return "the DOS header and stub"
    if at < table:
        return "the PE headers"
    strings = symbols + 18 * symbol_count
    for i in range(sections):
        entry = table + 40 * i
        if entry <= at < entry + 40:
            return "the section table"
        raw_name = data[entry:entry + 8].rstrip(b"\0")
        name = raw_name.decode("latin-1")
        if name.startswith("/") and symbols:
            # A long name (the debug sections') lives in the COFF string table.
            offset = strings + int(name[1:])
            name = data[offset:data.index(b"\0", offset)].decode("latin-1")
        raw_size, raw_pointer = struct.unpack_from("<II", data, entry + 16)
        if raw_pointer <= at < raw_pointer + raw_size:
            return "section %s (byte %#x of it)" % (name, at - raw_pointer)
    if symbols and at >= symbols:
        return "the COFF symbol and string tables"
    return "no section (offset %#x)" % at


def zip_place(path_a, path_b):
    """The first entry in which two zips differ, or None when their entries are alike."""
    with zipfile.ZipFile(path_a) as za, zipfile.ZipFile(path_b) as zb:
        a, b = za.infolist(), zb.infolist()
        for i, (x, y) in enumerate(zip(a, b)):
            for field in ("filename", "date_time", "external_attr", "create_system", "flag_bits",
                          "compress_type", "extra", "CRC", "file_size", "compress_size"):
                if getattr(x, field) != getattr(y, field):
                    return "entry %d (%s): %s %r against %r" % (
                        i + 1, x.filename, field, getattr(x, field), getattr(y, field))
        if len(a) != len(b):
            return "%d entries against %d" % (len(a), len(b))
    return None


def main(path_a, path_b):
    with open(path_a, "rb") as f:
        a = f.read()
    with open(path_b, "rb") as f:
        b = f.read()
    if a == b:
        return 0
    at = first_offset(a, b)
    where = None
    if zipfile.is_zipfile(path_a) and zipfile.is_zipfile(path_b):
        where = zip_place(path_a, path_b)
    else:
        where = pe_place(a, at)
    sizes = "" if len(a) == len(b) else ", %d bytes against %d" % (len(a), len(b))
    print("%s and %s differ first at byte %#x%s%s" % (
        path_a, path_b, at, ": " + where if where else "", sizes))
    return 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
