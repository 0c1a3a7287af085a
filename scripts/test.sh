#!/usr/bin/env bash
# Sets up the machine (only what is missing), builds all three trees and runs every test:
# the native tests under AddressSanitizer and UBSan, then every Windows-side test (in-process
# control tests and the end-to-end scenarios against the real executable) under wine64 on a
# virtual display of its own. Ends with one line: "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh || exit 1
bash scripts/build.sh || { echo "0 passed, 1 failed"; exit 1; }

# The i686 product must be what we promise: a GUI-subsystem PE32 executable with no DLL of
# ours beside it.
product=build/win32/src/app/Dorvane.exe
if ! file "$product" | grep -q 'PE32 executable (GUI) Intel 80386'; then
  echo "test.sh: $product is not a PE32 GUI executable: $(file -b "$product")"
  echo "0 passed, 1 failed"
  exit 1
fi

passed=0
failed=0
count() {  # reads ctest's "N% tests passed, F tests failed out of T"
  local log=$1 line t f
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + t - f))
  failed=$((failed + f))
}

logs=$root/build/logs
mkdir -p "$logs"

echo "== native tests (ASan + UBSan)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/native --output-on-failure -j "$(nproc)" 2>&1 | tee "$logs/native.txt"
count "$logs/native.txt"

# One virtual display and one Wine prefix for the Windows-side run.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
export DORVANE_WINEPREFIX=$root/build/wine/prefix
cleanup() {
  WINEPREFIX=$DORVANE_WINEPREFIX /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
bash scripts/wine-prefix.sh "$DORVANE_WINEPREFIX"
# Start the prefix's server, services and desktop now, away from ctest's output pipes: whichever
# test started them would otherwise be held open by them until the whole run ends.
bash scripts/wine-run.sh rundll32.exe user32.dll,GetDesktopWindow >/dev/null 2>&1 </dev/null

echo "== Windows-side tests (wine64)"
ctest --test-dir build/win64 --output-on-failure -j 2 2>&1 | tee "$logs/win64.txt"
count "$logs/win64.txt"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
