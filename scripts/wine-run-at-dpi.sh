#!/usr/bin/env bash
# Runs one Windows program as wine-run.sh does, at another display scale: Wine reads
# HKCU\Control Panel\Desktop LogPixels only when its server starts, so the program runs in a copy
# of the prefix with LogPixels set, under a wineserver of its own. The copy is removed after.
# Usage: wine-run-at-dpi.sh DPI PROGRAM [ARGUMENTS...]
# DORVANE_TEST_DPI is set to DPI for the program, so a test can tell that the scale took.
set -euo pipefail
dpi=${1:?dpi}
shift
[[ $dpi =~ ^[0-9]+$ ]] || { echo "wine-run-at-dpi.sh: $dpi is no dpi" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=${DORVANE_BUILD_ROOT:-$here/../build}
base=${DORVANE_WINEPREFIX:-$root/wine/prefix}
wine_dir=${DORVANE_WINE_DIR:-/usr/lib/wine}
"$here/wine-prefix.sh" "$base"

source "$here/prefix-copy.sh"
prefix_copy_make "$base" dpi
copy=$prefix_copy
# Wine's own reg.exe writes the value; the copy's server saves it as it ends, and the program's
# start brings up a new server that reads it. The server is ended at once (-k, which saves the
# registry as it goes): left alone, it and Wine's own services would linger seconds after reg.exe.
WINEPREFIX=$copy WINEDEBUG=-all "$wine_dir/wine64" reg add 'HKCU\Control Panel\Desktop' \
  /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
WINEPREFIX=$copy "$wine_dir/wineserver" -k 2>/dev/null || true
WINEPREFIX=$copy "$wine_dir/wineserver" -w
status=0
DORVANE_WINEPREFIX=$copy DORVANE_TEST_DPI=$dpi "$here/wine-run.sh" "$@" || status=$?
exit "$status"
