#!/usr/bin/env bash
# Sets up the machine, builds, and starts Dorvane under wine64 in a Wine virtual desktop.
# With no X display at hand it starts a virtual one (Xvfb :77) and says how to look at it.
# The program runs from build/run/, a folder of its own, so its SetUp.ini, UrlList.dat and
# LogList.dat stay there between runs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh win64 win32

rundir=$root/build/run
mkdir -p "$rundir"
cp build/win64/src/app/Dorvane.exe "$rundir/"
# The program's built-in list names public web sites. Machines that build this project may reach
# no further than loopback, so a first run here gets a list of its own: one loopback address.
# Edit build/run/UrlList.dat (or the list in the window) to watch other addresses.
if [ ! -e "$rundir/UrlList.dat" ]; then
  printf 'http://127.0.0.1\r\n' >"$rundir/UrlList.dat"
fi

if [ -z "${DISPLAY:-}" ]; then
  Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  export DISPLAY=:77
  echo "run.sh: no display; started Xvfb on :77 (pid $!)."
  echo "        Look at it with: DISPLAY=:77 import -window root shot.png"
fi
export DORVANE_WINEPREFIX=${DORVANE_WINEPREFIX:-$root/build/wine/run-prefix}
exec bash scripts/wine-run.sh "$rundir/Dorvane.exe"
