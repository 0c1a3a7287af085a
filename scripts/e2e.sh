#!/usr/bin/env bash
# Runs the end-to-end scenarios alone: builds the x86-64 tree, starts a virtual display of its
# own and runs every e2e test under wine64 in the given prefix.
# Usage: e2e.sh [ctest arguments...]       e.g.  e2e.sh -R FirstRun
# Environment: DORVANE_BUILD_ROOT (default build/), DORVANE_WINEPREFIX (default
# build/wine/prefix), DORVANE_E2E_DISPLAYS (the display numbers to try, default "90 91 ... 140").
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${DORVANE_BUILD_ROOT:-$root/build}
export DORVANE_WINEPREFIX=${DORVANE_WINEPREFIX:-$root/build/wine/prefix}

# Only the driver and the program it tests: a broken unrelated target need not stop the run.
if [ ! -f "$build/win64/build.ninja" ]; then bash "$root/scripts/build.sh" win64 || exit 1; fi
cmake --build "$build/win64" --target e2e_scenarios e2e_faults || exit 1

display=""
for n in ${DORVANE_E2E_DISPLAYS:-$(seq 90 140)}; do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "e2e.sh: no free display" >&2; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
cleanup() {
  WINEPREFIX=$DORVANE_WINEPREFIX /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
bash "$root/scripts/wine-prefix.sh" "$DORVANE_WINEPREFIX"
# Start the prefix's server, services and desktop now, away from ctest's output pipes: whichever
# test started them would otherwise be held open by them until the whole run ends.
bash "$root/scripts/wine-run.sh" rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1 </dev/null

ctest --test-dir "$build/win64" -L e2e --output-on-failure -j 2 "$@"
