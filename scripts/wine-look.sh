#!/usr/bin/env bash
# Makes a Wine prefix draw the program as Windows does, for people who look at it (run.sh, the
# README's screenshots); the tests keep the template's fonts, whose metrics they are written for.
# On Windows, "宋体" at the program's 12 pixels is drawn from SimSun's own bitmaps, crisp and black;
# the template's stand-in is an outline font whose Latin letters come out thin and grey at that
# size. WenQuanYi Zen Hei Sharp carries hand-made bitmaps at 12 to 16 pixels, which Wine draws as
# they are, so the window's texts come out as crisp as on Windows. Larger sizes (the banner's 20
# pixels, every size at a higher scale) are drawn from its outlines.
# Usage: wine-look.sh PREFIX   (a prefix whose wineserver may be running: Wine reads the
#        replacements when a program starts)
set -euo pipefail
prefix=${1:?prefix folder}
wine_dir=${DORVANE_WINE_DIR:-/usr/lib/wine}
face="WenQuanYi Zen Hei Sharp"
if ! fc-list "$face" family 2>/dev/null | grep -q .; then
  echo "wine-look.sh: the font $face is not installed (scripts/setup.sh installs fonts-wqy-zenhei);" \
    "the window keeps the test prefix's fonts" >&2
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/look.txt" <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"宋体"="$face"
"SimSun"="$face"
"新宋体"="$face"
"NSimSun"="$face"
REG
iconv -f utf-8 -t utf-16le "$tmp/look.txt" | { printf '\377\376'; cat; } >"$tmp/look.reg"
export WINEPREFIX=$prefix WINEDEBUG=-all LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
"$wine_dir/wine64" regedit /S "$("$wine_dir/wine64" winepath -w "$tmp/look.reg" 2>/dev/null)" \
  >/dev/null 2>&1
