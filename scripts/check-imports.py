#!/usr/bin/env python3
"""Reads the import table of a built executable without running it, and checks it.

    check-imports.py EXE

- Every text crosses into Windows through the wide calls: an ANSI import (a name that ends in
  "A") fails unless it is on ANSI_ALLOWED below, with its reason.
- A library the executable imports is looked for before any of its code runs, in the program's
  folder first, unless Windows keeps it among its KnownDLLs, which come from the system folder
  only. Every library imported at load time must be a KnownDLL on each Windows from 7 to 11, or
  on LOAD_TIME_ALLOWED with its reason. The runtime's delay-load helper would look for a library
  by name alone too, so a delay-load import fails unless it is named on DELAY_LOADED.

Prints what it found, then each breach; exits 1 when there is one.
"""

import struct
import sys

# The KnownDLLs every Windows from 7 to 11 lists (HKLM\\SYSTEM\\CurrentControlSet\\Control\\
# Session Manager\\KnownDLLs, and KnownDLLs32 for 32-bit programs on 64-bit Windows): the
# libraries that Windows takes from its system folder whatever the search order. WININET and
# URLMON are on Windows 7's list and 8's but not on 10's; SHCORE is on the lists from 8.1 on.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "comdlg32.dll", "difxapi.dll", "gdi32.dll", "imagehlp.dll",
    "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll",
    "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}

# Load-time imports that are no KnownDLL, and why each stays.
LOAD_TIME_ALLOWED = {
    # The manifest names common controls 6: Windows takes the library the manifest names from its
    # side-by-side store (WinSxS) through the activation context, before any folder is searched,
    # and a program with a manifest gets no .local redirection.
    "comctl32.dll": "named by the manifest, taken from the side-by-side store",
}

# Libraries loaded on first use by the runtime's delay-load helper. None: the helper loads them
# by name alone, from the program's folder first; the program loads such a library itself, from
# the system folder (LoadSystemLibrary, src/toolkit/system_library.cpp).
DELAY_LOADED = set()

# ANSI imports that carry no text of the program's, and why each stays.
ANSI_ALLOWED = {
    # The runtime's start-up: the start-up record (crt2), and the exception frames' registration
    # with libgcc's DLL (crtbegin), which asks for that DLL only when it is already loaded.
    "GetStartupInfoA": "the runtime's start-up",
    "GetModuleHandleA": "the runtime's start-up and its clock (the precise-time call of kernel32)",
    "LoadLibraryA": "the runtime's start-up, for a libgcc DLL that is already loaded",
    # The runtime's threads (winpthreads): unnamed events and semaphores, and its debug output.
    "CreateEventA": "the runtime's threads, unnamed",
    "CreateSemaphoreA": "the runtime's threads, unnamed",
    "OutputDebugStringA": "the runtime's threads' debug output",
    # The notification-area icon's 88-byte record of Windows 2000 is the ANSI one; its tip is
    # plain ASCII.
    "Shell_NotifyIconA": "the notification-area record",
}


def read_imports(data):
    """Returns ({dll: [names]}, {dll: [names]}) of the import and delay-import tables."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    pe32_plus = struct.unpack_from("<H", data, optional)[0] == 0x20B
    directories = optional + (112 if pe32_plus else 96)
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

    def text(rva):
        start = offset(rva)
        return data[start:data.index(b"\0", start)].decode("ascii")

    def names(thunks_rva):
        found = []
        at = offset(thunks_rva)
        width, ordinal_bit = (8, 1 << 63) if pe32_plus else (4, 1 << 31)
        while True:
            thunk, = struct.unpack_from("<Q" if pe32_plus else "<I", data, at)
            if not thunk:
                return found
            found.append("#%d" % (thunk & 0xFFFF) if thunk & ordinal_bit else text(thunk + 2))
            at += width

    imports, delayed = {}, {}
    import_rva, _ = struct.unpack_from("<II", data, directories + 1 * 8)
    at = offset(import_rva) if import_rva else None
    while at is not None:
        lookup, _, _, name, first = struct.unpack_from("<IIIII", data, at)
        if not name:
            break
        imports[text(name).lower()] = names(lookup or first)
        at += 20
    delay_rva, _ = struct.unpack_from("<II", data, directories + 13 * 8)
    at = offset(delay_rva) if delay_rva else None
    while at is not None:
        _, name, _, _, names_rva = struct.unpack_from("<IIIII", data, at)[:5]
        if not name:
            break
        delayed[text(name).lower()] = names(names_rva)
        at += 32
    return imports, delayed


def is_ansi(name):
    # CreateWindowExA, Shell_NotifyIconA, GetStartupInfoA; not a name in capitals that merely
    # ends in A.
    return len(name) > 2 and name.endswith("A") and (name[-2].islower() or name[-2].isdigit())


def check(path):
    with open(path, "rb") as f:
        imports, delayed = read_imports(f.read())
    breaches = []
    for dll, functions in sorted(imports.items()):
        print("%s: %s" % (dll, " ".join(sorted(functions))))
        if dll not in KNOWN_DLLS and dll not in LOAD_TIME_ALLOWED:
            breaches.append("%s is imported at load time, from the program's folder first: it is "
                            "no KnownDLL on every Windows from 7 to 11" % dll)
    for dll, functions in sorted(delayed.items()):
        print("%s (on first use): %s" % (dll, " ".join(sorted(functions))))
        if dll not in DELAY_LOADED:
            breaches.append("%s is loaded on first use by name alone, from the program's folder "
                            "first" % dll)
    for dll, functions in sorted(list(imports.items()) + list(delayed.items())):
        for name in sorted(functions):
            if is_ansi(name) and name not in ANSI_ALLOWED:
                breaches.append("%s: the ANSI call %s instead of the wide one" % (dll, name))
    return breaches


def main(args):
    if len(args) != 1:
        raise SystemExit(__doc__)
    breaches = check(args[0])
    for breach in breaches:
        print("BREACH: " + breach)
    if not breaches:
        print("imports hold")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
