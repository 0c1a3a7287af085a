#!/usr/bin/env bash
# Sets up the machine, builds, and starts Dorvane under wine64 in a Wine virtual desktop, in a
# Wine prefix of this run's own. With no X display at hand it starts a virtual one and says how
# to look at it. The program runs from BUILD_ROOT/run/, a folder of its own, so its SetUp.ini,
# UrlList.dat and LogList.dat stay there between runs. When the program ends, the wineserver
# and the virtual display this run started are stopped; nothing else is.
# Environment: DORVANE_BUILD_ROOT (the trees, default build/).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$dorvane_root"
build=$DORVANE_BUILD_ROOT
trap session_end EXIT
trap 'exit 130' INT TERM

session_setup || exit 1
bash scripts/build.sh win64 win32 || exit 1

rundir=$build/run
mkdir -p "$rundir" || exit 1
cp "$build/win64/src/app/Dorvane.exe" "$rundir/" || exit 1
# The program's built-in list names public web sites. Machines that build this project may reach
# no further than loopback, so a first run here gets a list of its own: one loopback address.
# Edit BUILD_ROOT/run/UrlList.dat (or the list in the window) to watch other addresses.
if [ ! -e "$rundir/UrlList.dat" ]; then
  printf 'http://127.0.0.1\r\n' >"$rundir/UrlList.dat"
fi

if [ -z "${DISPLAY:-}" ]; then
  session_display || exit 1
  echo "run.sh: no display; started Xvfb on $DISPLAY (pid $session_xvfb_pid)."
  echo "        Look at it with: DISPLAY=$DISPLAY import -window root shot.png"
fi
session_wine || exit 1
bash scripts/wine-run.sh "$rundir/Dorvane.exe"
