#!/usr/bin/env bash
# Runs one Windows program (x86-64 build) under wine64 in the zh_CN.UTF-8 locale, so the ANSI
# code page is 936. ctest uses it as the cross-compiling emulator.
# The prefix is DORVANE_WINEPREFIX (test.sh, e2e.sh, bench.sh and run.sh set it to a prefix of
# their run's own); without it, BUILD_ROOT/wine/prefix, made on first use.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${DORVANE_WINEPREFIX:-${DORVANE_BUILD_ROOT:-$here/../build}/wine/prefix}
wine_dir=${DORVANE_WINE_DIR:-/usr/lib/wine}
"$here/wine-prefix.sh" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
exec "$wine_dir/wine64" "$@"
