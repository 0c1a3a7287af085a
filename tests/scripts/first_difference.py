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


# Fields of the COFF header (from the PE signature) and of the optional header that a build
# could fill differently: (offset, size, name).
COFF_FIELDS = [(8, 4, "TimeDateStamp"), (12, 4, "PointerToSymbolTable"), (16, 4, "NumberOfSymbols")]
OPTIONAL_FIELDS = [(4, 4, "SizeOfCode"), (8, 4, "SizeOfInitializedData"), (56, 4, "SizeOfImage"),
                   (64, 4, "CheckSum")]


def pe_sections(data):
    """[(name, raw bytes)] of a PE file's sections, None when it is no PE file."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    sections, _, symbols, symbol_count, optional_size = struct.unpack_from("<HIIIH", data, pe + 6)
    table = pe + 24 + optional_size
    strings = symbols + 18 * symbol_count
    found = []
    for i in range(sections):
        entry = table + 40 * i
        name = data[entry:entry + 8].rstrip(b"\0").decode("latin-1")
        if name.startswith("/") and symbols:
            # A long name (the debug sections') lives in the COFF string table.
            offset = strings + int(name[1:])
            name = data[offset:data.index(b"\0", offset)].decode("latin-1")
        raw_size, raw_pointer = struct.unpack_from("<II", data, entry + 16)
        found.append((name, raw_pointer, data[raw_pointer:raw_pointer + raw_size]))
    return found


def pe_place(a, b, at):
    """Where two PE files differ: the first differing header field, if any, and the first
    section, in the first file's order, whose contents differ. None when either is no PE."""
    sections_a, sections_b = pe_sections(a), pe_sections(b)
    if sections_a is None or sections_b is None:
        return None
    pe = struct.unpack_from("<I", a, 0x3C)[0]
    said = []
    if at < sections_a[0][1] if sections_a else True:
        where = "the PE headers"
        for base, fields in ((pe, COFF_FIELDS), (pe + 24, OPTIONAL_FIELDS)):
            for offset, size, name in fields:
                if a[base + offset:base + offset + size] != b[base + offset:base + offset + size]:
                    where = "the PE headers' %s" % name
                    break
            else:
                continue
            break
        said.append(where)
    others = {name: raw for name, _, raw in sections_b}
    for name, _, raw in sections_a:
        if others.get(name) != raw:
            said.append("first differing section %s" % name)
            break
    else:
        if [n for n, _, _ in sections_a] != [n for n, _, _ in sections_b]:
            said.append("sections %s against %s" % ([n for n, _, _ in sections_a],
                                                     [n for n, _, _ in sections_b]))
        elif not said:
            said.append("outside every section (the COFF symbol and string tables)")
    return "; ".join(said)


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
        where = pe_place(a, b, at)
    sizes = "" if len(a) == len(b) else ", %d bytes against %d" % (len(a), len(b))
    print("%s and %s differ first at byte %#x%s%s" % (
        path_a, path_b, at, ": " + where if where else "", sizes))
    return 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
