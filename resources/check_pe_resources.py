#!/usr/bin/env python3
"""Reads the resources of built executables without running them, and checks them.

    check_pe_resources.py EXE ARCH [EXE ARCH ...]     ARCH: i686 or x86_64

This checks the icons, cursor, bitmap, manifest and version record as they are stored in the
file that ships, without Wine or an emulator in between. An executable that does not exist is reported and
skipped; the exit code is 77 when none of them exists, 1 on any failure, else 0.
"""

import os
import re
import struct
import sys

MACHINES = {"i686": 0x14C, "x86_64": 0x8664}
RT_CURSOR, RT_BITMAP, RT_ICON, RT_GROUP_CURSOR, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = (
    1, 2, 3, 12, 14, 16, 24)


def read_version():
    """The version's numbers and texts from version.h beside this script."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "version.h"),
              encoding="utf-8") as header:
        defined = dict(re.findall(r'^#define DORVANE_(\w+) (.+)$', header.read(), re.M))
    numbers = tuple(int(defined["VERSION_" + part]) for part in ("MAJOR", "MINOR", "PATCH", "BUILD"))
    return numbers, defined["FILE_VERSION_TEXT"].strip('"'), defined["PRODUCT_VERSION_TEXT"].strip('"')


VERSION_NUMBERS, FILE_VERSION_TEXT, PRODUCT_VERSION_TEXT = read_version()
VERSION_TEXTS = {
    "CompanyName": "Dorvane原创软件",
    "ProductName": "Dorvane",
    "OriginalFilename": "Dorvane",
    "FileVersion": FILE_VERSION_TEXT,
    "ProductVersion": PRODUCT_VERSION_TEXT,
}


# The ids Windows knows the versions by in a manifest's compatibility section.
SUPPORTED_OS = {
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
TERMINAL_SERVER_AWARE = 0x8000  # IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE


def dll_characteristics(data):
    """The optional header's DllCharacteristics, at the same place in PE32 and PE32+."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<H", data, pe + 24 + 70)[0]


def read_resources(data):
    """Returns (machine, {type: {name: bytes}}) with numeric types and names."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size
    spans = []
    for i in range(sections):
        vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<IIII", data, table + i * 40 + 8)
        spans.append((vaddr, max(vsize, raw_size), raw_ptr))

    def offset(rva):
        for vaddr, size, raw in spans:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raw
        raise ValueError("address %#x is in no section" % rva)

    base = offset(resource_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + i * 8)
            yield name, target

    found = {}
    for rtype, to_names in entries(0):
        for name, to_langs in entries(to_names & 0x7FFFFFFF):
            for _, to_data in entries(to_langs & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + to_data)
                found.setdefault(rtype, {})[name] = data[offset(rva):offset(rva) + size]
    return machine, found


def version_nodes(block, start=0):
    """Parses one VS_VERSIONINFO-style node: (key, value bytes, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", block, start)
    end = start + length
    pos = start + 6
    key_end = pos
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[pos:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = block[pos:pos + value_bytes]
    pos = (pos + value_bytes + 3) & ~3
    children = []
    while pos < end:
        child, child_end = version_nodes(block, pos)
        children.append(child)
        pos = (child_end + 3) & ~3
    return (key, value, children), end


def check(path, arch):
    problems = []
    with open(path, "rb") as f:
        data = f.read()
    machine, res = read_resources(data)
    if machine != MACHINES[arch]:
        problems.append("machine %#x, expected %s" % (machine, arch))

    scaled = [16, 20, 24, 32, 40, 48, 64]
    for icon_id, sizes in ((1, scaled), (2, scaled), (3, scaled)):
        group = res.get(RT_GROUP_ICON, {}).get(icon_id)
        if group is None:
            problems.append("icon %d missing" % icon_id)
            continue
        count = struct.unpack_from("<H", group, 4)[0]
        got = [(group[6 + i * 14], struct.unpack_from("<H", group, 6 + i * 14 + 6)[0])
               for i in range(count)]
        if got != [(s, 24) for s in sizes]:
            problems.append("icon %d has (size, bits) %s" % (icon_id, got))

    cursor_group = res.get(RT_GROUP_CURSOR, {}).get(10)
    if cursor_group is None:
        problems.append("busy cursor missing")
    else:
        count = struct.unpack_from("<H", cursor_group, 4)[0]
        cursor_sizes = [32, 40, 48, 64]
        if count != len(cursor_sizes):
            problems.append("busy cursor has %d images, not %d" % (count, len(cursor_sizes)))
        for i, size in enumerate(cursor_sizes):
            if i >= count:
                problems.append("busy cursor has no %d-pixel image" % size)
                continue
            cursor_id = struct.unpack_from("<H", cursor_group, 6 + i * 14 + 12)[0]
            cursor = res[RT_CURSOR][cursor_id]
            hot_x, hot_y = struct.unpack_from("<HH", cursor, 0)
            width, height, _, bits = struct.unpack_from("<iiHH", cursor, 4 + 4)
            if (hot_x, hot_y, width, height, bits) != (0, 0, size, 2 * size, 1):
                problems.append("busy cursor: hot spot %s, %dx%d, %d bits"
                                % ((hot_x, hot_y), width, height // 2, bits))

    for bitmap_id, size in ((20, 16), (21, 20), (22, 24), (23, 32), (24, 40), (25, 48)):
        bitmap = res.get(RT_BITMAP, {}).get(bitmap_id)
        if bitmap is None or struct.unpack_from("<iiHH", bitmap, 4) != (8 * size, size, 1, 24):
            problems.append("toolbar bitmap %d is not %d x %d at 24 bits"
                            % (bitmap_id, 8 * size, size))

    manifest = res.get(RT_MANIFEST, {}).get(1, b"")
    if b"Microsoft.Windows.Common-Controls" not in manifest or b'"6.0.0.0"' not in manifest:
        problems.append("manifest does not ask for common controls 6")
    # Wine reports every process as per-monitor aware, manifest or not, so the declaration is
    # checked where it is made.
    if b"<dpiAware" not in manifest or b">true/pm</dpiAware>" not in manifest or \
            b">PerMonitorV2, PerMonitor</dpiAwareness>" not in manifest:
        problems.append("manifest does not declare per-monitor dpi awareness")
    # Without the list Windows 7 and later give the program Vista's behaviour.
    listed = re.findall(rb'<supportedOS Id="([^"]+)"/>', manifest)
    if b'<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">' not in manifest or \
            sorted(listed) != sorted(i.encode() for i in SUPPORTED_OS.values()):
        problems.append("manifest lists supportedOS %s, not those of %s"
                        % ([i.decode() for i in listed], ", ".join(SUPPORTED_OS)))
    if not dll_characteristics(data) & TERMINAL_SERVER_AWARE:
        problems.append("the PE header is not marked Terminal Server aware")
    # A requested execution level, asInvoker included, turns off the file virtualization a
    # standard user needs for a copy in Program Files: the program's three files are written
    # beside it, and without virtualization every exit and every Apply fails there.
    for word in (b"trustInfo", b"requestedExecutionLevel", b"requestedPrivileges"):
        if word in manifest:
            problems.append("manifest names %s" % word.decode())

    record = res.get(RT_VERSION, {}).get(1)
    if record is None:
        problems.append("version record missing")
        return problems
    (key, fixed, children), _ = version_nodes(record)
    versions = struct.unpack_from("<IIIII", fixed, 0)
    major, minor, patch, build = VERSION_NUMBERS
    high, low = major << 16 | minor, patch << 16 | build
    if versions[0] != 0xFEEF04BD or versions[2:] != (high, low, high) or \
            struct.unpack_from("<I", fixed, 20)[0] != low:
        problems.append("fixed version part is not %s / %s" % (("%d.%d.%d.%d" % VERSION_NUMBERS,) * 2))
    texts, translation = {}, None
    for child in children:
        if child[0] == "StringFileInfo":
            for table in child[2]:
                if table[0] != "080403A8":
                    problems.append("string table %s" % table[0])
                for name, value, _ in table[2]:
                    texts[name] = value.decode("utf-16-le").rstrip("\0")
        elif child[0] == "VarFileInfo":
            translation = struct.unpack_from("<HH", child[2][0][1], 0)
    for name, expected in VERSION_TEXTS.items():
        if texts.get(name) != expected:
            problems.append("%s is %r, expected %r" % (name, texts.get(name), expected))
    if translation != (0x0804, 936):
        problems.append("translation %s" % (translation,))
    return problems


def main(args):
    checked = failed = 0
    for path, arch in zip(args[::2], args[1::2]):
        if not os.path.exists(path):
            print("%s: not built, skipped" % path)
            continue
        checked += 1
        problems = check(path, arch)
        for p in problems:
            print("%s: %s" % (path, p))
        if problems:
            failed += 1
        else:
            print("%s: resources as expected" % path)
    if failed:
        return 1
    return 0 if checked else 77


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
