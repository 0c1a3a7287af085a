#!/usr/bin/env bash
# Sets up the machine, builds the product (the i686 Dorvane.exe, nothing else) and starts it in a
# Wine virtual desktop, in a Wine prefix of this run's own. With no X display at hand it starts a
# virtual one and says how to look at it. The program runs from BUILD_ROOT/run/, a folder of its
# own, so its SetUp.ini, UrlList.dat and LogList.dat stay there between runs. When the program
# ends, the wineserver and the virtual display this run started are stopped; nothing else is.
# Where the kernel cannot run 32-bit programs even through qemu-user (an unprivileged container),
# it starts the x86-64 build instead and says so.
# Environment: DORVANE_BUILD_ROOT (the trees, default build/).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$dorvane_root"
build=$DORVANE_BUILD_ROOT
prefix_maker=""
stop_prefix_maker() {
  [ -z "$prefix_maker" ] && return
  kill "$prefix_maker" 2>/dev/null || true
  wait "$prefix_maker" 2>/dev/null || true
}
trap 'stop_prefix_maker; session_end' EXIT
trap 'exit 130' INT TERM

session_setup || exit 1
tree=win32
if [ "$i686_side" = no ]; then
  echo "run.sh: 32-bit programs cannot start on this machine; starting the x86-64 build instead."
  tree=win64
fi

# On a fresh machine the Wine prefix takes about a minute to make and the product about as long to
# build; they use different resources, so they go side by side.
mkdir -p "$build/wine" || exit 1
bash scripts/wine-prefix.sh "$build/wine/template" >"$build/wine/template.log" 2>&1 &
prefix_maker=$!
bash scripts/build.sh "$tree" --target Dorvane || exit 1
if ! wait "$prefix_maker"; then
  prefix_maker=""
  cat "$build/wine/template.log" >&2
  exit 1
fi
prefix_maker=""

rundir=$build/run
mkdir -p "$rundir" || exit 1
cp "$build/$tree/src/app/Dorvane.exe" "$rundir/" || exit 1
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
bash scripts/wine-look.sh "$session_prefix"
bash scripts/wine-run.sh "$rundir/Dorvane.exe"
