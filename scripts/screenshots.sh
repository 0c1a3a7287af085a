#!/usr/bin/env bash
# Takes the README's screenshots: the i686 product after its first check, at 100 % and at 150 %,
# with the fonts run.sh gives its prefix (scripts/wine-look.sh). One loopback address answers (a
# listener of this script's own) and one does not (a closed loopback port); nothing else is
# probed. Writes docs/screenshot.png and docs/screenshot-150.png.
# Environment: DORVANE_BUILD_ROOT (the trees, default build/).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$dorvane_root"
build=$DORVANE_BUILD_ROOT
listener=""
program=""
scale_prefix=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  [ -n "$listener" ] && kill "$listener" 2>/dev/null
  if [ -n "$scale_prefix" ]; then
    WINEPREFIX=$scale_prefix "$dorvane_wine_dir/wineserver" -k >/dev/null 2>&1
    rm -rf "$scale_prefix"
  fi
  session_end
}
trap cleanup EXIT
trap 'exit 130' INT TERM

session_setup || exit 1
bash scripts/build.sh win32 --target Dorvane || exit 1
session_display || exit 1
session_wine || exit 1

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 "$port" >/dev/null 2>&1 &
listener=$!

# shoot DPI OUTPUT: one start of the program in a prefix whose wineserver reads LogPixels DPI.
shoot() {
  local dpi=$1 out=$2 folder prefix=$session_prefix
  folder=$(mktemp -d "$build/shots.XXXXXX")
  cp "$build/win32/src/app/Dorvane.exe" "$folder/"
  printf 'http://127.0.0.1:%s\r\nhttp://127.0.0.1:1\r\n' "$port" >"$folder/UrlList.dat"
  # The first timer pass comes 10 s after the start; the picture is taken well after it.
  printf '[TimeSet]\r\ntime=10\r\n' >"$folder/SetUp.ini"
  if [ "$dpi" != 96 ]; then
    # A copy of the run's prefix with its own wineserver, which reads the scale at its start.
    scale_prefix=$(mktemp -d "$build/wine/runs/shots.XXXXXX")
    cp -a "$session_prefix/." "$scale_prefix/"
    rm -f "$scale_prefix/.dorvane-run"
    prefix=$scale_prefix
    printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' \
      "$dpi" | iconv -f utf-8 -t utf-16le | { printf '\377\376'; cat; } >"$folder/dpi.reg"
    WINEPREFIX=$prefix "$dorvane_wine_dir/wineserver" -k >/dev/null 2>&1
    WINEPREFIX=$prefix LANG=zh_CN.UTF-8 "$dorvane_wine_dir/wine64" regedit /S \
      "$(WINEPREFIX=$prefix "$dorvane_wine_dir/wine64" winepath -w "$folder/dpi.reg" 2>/dev/null)" \
      >/dev/null 2>&1
    WINEPREFIX=$prefix "$dorvane_wine_dir/wineserver" -w
  fi
  bash scripts/wine-look.sh "$prefix"
  DORVANE_WINEPREFIX=$prefix bash scripts/wine-run.sh "$folder/Dorvane.exe" >/dev/null 2>&1 &
  program=$!
  sleep 30
  # The desktop above its taskbar, cut to the window: everything that is not the desktop's own
  # colour.
  import -window root "$folder/shot.png"
  convert "$folder/shot.png" -crop 1024x730+0+0 +repage -trim +repage "$out"
  kill "$program" 2>/dev/null
  program=""
  if [ "$dpi" != 96 ]; then
    WINEPREFIX=$prefix "$dorvane_wine_dir/wineserver" -k >/dev/null 2>&1
    rm -rf "$scale_prefix"
    scale_prefix=""
  else
    WINEPREFIX=$prefix "$dorvane_wine_dir/wine64" taskkill /f /im Dorvane.exe >/dev/null 2>&1
  fi
  rm -rf "$folder"
  echo "screenshots.sh: $out ($(identify -format '%wx%h' "$out"))"
}

shoot 96 docs/screenshot.png
shoot 144 docs/screenshot-150.png
