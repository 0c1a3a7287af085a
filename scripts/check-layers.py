#!/usr/bin/env python3
"""Checks the layers of the program's sources: includes run only downward (app -> ui -> toolkit
-> monitor), the headers include one another in no circle, and the monitoring logic names no
window concept (it includes no <windows.h> and speaks of no painting, redraw, scroll bar,
notification-area icon, button, control event or toolkit cursor number: what the window shows
and how its controls behave are the window's).
Texts cross into Windows in one place: no source names the system's ANSI code page, and outside
the notification-area icon's record (ui/tray_icon.h and .cpp) the Windows side uses no ANSI ("A") call,
message or structure, so no text can reach Windows in any code page but the toolkit's.
Libraries are loaded in one place, toolkit/system_library.cpp, from the system folder only: a
load elsewhere would look in the program's folder first.

Usage: check-layers.py [SOURCE_ROOT]   (default: the repository's src/). Prints each breach and
exits 1 when there is one."""
import os
import re
import sys

LAYERS = ["monitor", "toolkit", "ui", "app"]  # lowest first
WINDOW_WORDS = re.compile(
    r"\w*(?:paint|redraw|scroll ?bar|tray|icon|button)\w*|\bevents?\b|\bWM_[A-Z]+\b", re.I)
# The toolkit's numbers of the screen cursors (crDefault, crSQLWait, ...); the logic says only
# busy or idle.
CURSOR_NUMBER = re.compile(r"\bcr(?:Default|SQLWait|HourGlass|Arrow|Cross|IBeam|None|No|AppStart|"
                           r"Help|HandPoint|Drag|NoDrop|Size\w*|UpArrow|HSplit|VSplit|MultiDrag)\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# An ANSI form: a function (SendMessageA, Shell_NotifyIconA) or a message, class or structure
# name (TCM_INSERTITEMA, WC_EDITA, NOTIFYICONDATAA), but not a name that ends in DATA.
ANSI_NAME = re.compile(r"\b(?:\w*[a-z0-9]A|[A-Z][A-Z0-9_]*(?<!DAT)A)\b")
SYSTEM_CODE_PAGE = re.compile(r"\b(?:CP_ACP|CP_OEMCP|CP_THREAD_ACP|IsDBCSLeadByte|GetACP)\b")
LIBRARY_LOAD = re.compile(r"\bLoadLibrary(?:Ex)?[AW]?\b")
LIBRARY_LOADER = os.path.join("toolkit", "system_library.cpp")
ANSI_ALLOWED = {os.path.join("ui", "tray_icon.h"), os.path.join("ui", "tray_icon.cpp")}
COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src")
    layer_of = {}  # header name -> layer
    files = []
    for layer in LAYERS:
        folder = os.path.join(root, layer)
        for dirpath, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    files.append((layer, os.path.join(dirpath, name), name,
                                  os.path.relpath(os.path.join(dirpath, name), root)))
                    if name.endswith(".h"):
                        layer_of[name] = layer
    breaches = []
    graph = {}
    for layer, path, name, relative in files:
        text = open(path, encoding="utf-8").read()
        # Comments and literals keep their line ends, so the numbers stay right.
        code = COMMENT_OR_TEXT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
        for number, line in enumerate(code.splitlines(), 1):
            word = SYSTEM_CODE_PAGE.search(line)
            if word:
                breaches.append(f"{path}:{number}: the system's code page instead of the "
                                f"program's: {word.group(0)}")
            word = LIBRARY_LOAD.search(line)
            if word and relative != LIBRARY_LOADER:
                breaches.append(f"{path}:{number}: a library loaded outside {LIBRARY_LOADER}, "
                                f"from the program's folder first: {word.group(0)}")
            word = ANSI_NAME.search(line)
            if word and layer != "monitor" and relative not in ANSI_ALLOWED:
                breaches.append(f"{path}:{number}: an ANSI call, message or structure instead "
                                f"of the wide one: {word.group(0)}")
        deps = []
        for kind, target in INCLUDE.findall(text):
            base = os.path.basename(target)
            if kind == "<" and layer == "monitor" and base.lower() in ("windows.h", "winuser.h"):
                breaches.append(f"{path}: the logic includes <{target}>")
            if kind == '"' and base in layer_of:
                deps.append(base)
                if LAYERS.index(layer_of[base]) > LAYERS.index(layer):
                    breaches.append(f"{path}: includes {base} of the higher layer "
                                    f"{layer_of[base]}")
        if name.endswith(".h"):
            graph[name] = deps
        if layer == "monitor":
            for number, line in enumerate(text.splitlines(), 1):
                word = WINDOW_WORDS.search(line) or CURSOR_NUMBER.search(line)
                if word:
                    breaches.append(f"{path}:{number}: the logic speaks of a window concept: "
                                    f"{word.group(0)}")
    # Circles among the headers, found by a depth-first walk.
    state = {}

    def walk(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                circle = trail[trail.index(nxt):] + [nxt]
                breaches.append("headers include one another in a circle: " + " -> ".join(circle))
            elif nxt not in state:
                walk(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            walk(node, [node])
    for breach in breaches:
        print(breach)
    if not breaches:
        print(f"layers hold: {len(files)} files")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
