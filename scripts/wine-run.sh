#!/usr/bin/env bash
# Runs one Windows program (x86-64 build) under wine64 in the project's test prefix, in the
# zh_CN.UTF-8 locale so the ANSI code page is 936. ctest uses it as the cross-compiling emulator.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${DORVANE_WINEPREFIX:-$here/../build/wine/prefix}
"$here/wine-prefix.sh" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
exec /usr/lib/wine/wine64 "$@"
