#!/usr/bin/env bash
# The layers of the sources hold, and the check that says so sees each kind of breach.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
check=$scripts/check-layers.py

# The real tree.
if ! out=$(python3 "$check" 2>&1); then fail "the sources break their layers: $out"; fi

# A small tree with one breach of each kind; each must be named.
tree=$scratch/src
mkdir -p "$tree"/{monitor,toolkit,ui,app}
printf '#pragma once\n#include "b.h"\n' >"$tree/monitor/a.h"
printf '#pragma once\n#include "a.h"\n' >"$tree/monitor/b.h"
printf '#include <windows.h>\n// keeps the rows unpainted\n' >"$tree/monitor/c.cpp"
# The logic's words for the window's business, one line each, each named by its line.
window_words=(
  "tray:// takes the tray icon away at exit"
  "SetApplyButton:void SetApplyButton(bool on);"
  "event:// setting the field fires its change event"
  "crSQLWait:void Busy(Cursor& c) { c.Set(crSQLWait); }"
)
: >"$tree/monitor/words.cpp"
for entry in "${window_words[@]}"; do printf '%s\n' "${entry#*:}" >>"$tree/monitor/words.cpp"; done
# Words that only look like them: a CR LF flag and a log line's event text.
printf 'bool crLfOnly = true;\nvoid AppendLogLine(const char* eventText);\n' \
  >"$tree/monitor/look_alike.cpp"
printf '#pragma once\n' >"$tree/ui/form.h"
printf '#include "form.h"\n' >"$tree/toolkit/control.cpp"
printf '#include "form.h"\n#include "a.h"\n' >"$tree/app/main.cpp"
# Texts: an ANSI call and the system's code page are named; the icon's ANSI record, a name that
# ends in DATA, comments and literals are not.
printf 'void f(HWND w) {\n  SetWindowTextA(w, "x");\n  MultiByteToWideChar(CP_ACP, 0, 0, 0, 0, 0);\n}\n' \
  >"$tree/toolkit/texts.cpp"
printf 'BOOL g(NOTIFYICONDATAA* d) { return Shell_NotifyIconA(NIM_ADD, d); }\n' >"$tree/ui/tray_icon.cpp"
printf '// SendMessageA\nconst char* k = "GetACP";\nLONG_PTR n = GWLP_USERDATA;\n' >"$tree/ui/clean.cpp"
# A library loaded by name anywhere but the one loader, which loads from the system folder only.
printf 'HMODULE h = LoadLibraryW(L"shcore.dll");\n' >"$tree/toolkit/loads.cpp"
printf 'HMODULE l(const wchar_t* n) { return LoadLibraryExW(n, 0, 0x800); }\n' \
  >"$tree/toolkit/system_library.cpp"
if out=$(python3 "$check" "$tree" 2>&1); then fail "a tree with breaches passed"; fi
for want in "a.h -> b.h -> a.h" "includes <windows.h>" "window concept: unpainted" \
  "control.cpp: includes form.h of the higher layer ui" \
  "texts.cpp:2: an ANSI call, message or structure instead of the wide one: SetWindowTextA" \
  "texts.cpp:3: the system's code page instead of the program's: CP_ACP" \
  "loads.cpp:1: a library loaded outside toolkit/system_library.cpp, from the program's folder first: LoadLibraryW"; do
  grep -qF "$want" <<<"$out" || fail "not named: $want (got: $out)"
done
line=0
for entry in "${window_words[@]}"; do
  line=$((line + 1))
  want="words.cpp:$line: the logic speaks of a window concept: ${entry%%:*}"
  grep -qF "$want" <<<"$out" || fail "not named: $want (got: $out)"
done
for clean in main.cpp tray_icon.cpp clean.cpp look_alike.cpp system_library.cpp; do
  if grep -qF "$clean:" <<<"$out"; then fail "$clean was named: $out"; fi
done
