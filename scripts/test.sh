#!/usr/bin/env bash
# Sets up the machine (only what is missing), builds all three trees and runs every test: the
# native tests under AddressSanitizer and UBSan (with the checks of these scripts), then every
# Windows-side test on a virtual display and in a Wine prefix of this run's own, for both
# Windows builds: the in-process control tests of each, and the end-to-end scenarios against
# both executables, the i686 product run by Wine's 32-bit loader.
# Ends, whatever happened, with one line: "N passed, N failed, N skipped, N not run"; a step
# that fails before its tests run counts as one failure.
# Environment: DORVANE_BUILD_ROOT (the trees, default build/).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$dorvane_root"
build=$DORVANE_BUILD_ROOT

closing_line_at_exit

session_setup || step_failed "the set-up failed"
expect_skips
# The Wine prefix the tests copy takes about a minute to make on a fresh machine, much of it
# waiting on Wine's own start-up: it is made while the trees build.
mkdir -p "$build/wine" || step_failed "no folder for the Wine prefix"
bash scripts/wine-prefix.sh "$build/wine/template" >"$build/wine/template.log" 2>&1 &
prefix_maker=$!
stop_prefix_maker() {
  [ -n "$prefix_maker" ] || return 0
  kill "$prefix_maker" 2>/dev/null || true
  wait "$prefix_maker" 2>/dev/null || true
  prefix_maker=""
}
# The closing line still comes last, and judges by the code the script was ending with.
trap 'status=$?; stop_prefix_maker; (exit "$status"); finish' EXIT
bash scripts/build.sh || step_failed "the build failed"

# The i686 product must be what we promise: a GUI-subsystem PE32 executable with no DLL of
# ours beside it.
product=$build/win32/src/app/Dorvane.exe
if ! file "$product" | grep -q 'PE32 executable (GUI) Intel 80386'; then
  step_failed "$product is not a PE32 GUI executable: $(file -b "$product")"
fi

echo "== native tests (ASan + UBSan) and the scripts' own checks"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tree native "$build/native" -j "$(nproc)"

# Every Windows-side tree runs on the same display and in the same prefix; a tree added here
# is one more run_tree line.
session_display || step_failed "no virtual display"
if ! wait "$prefix_maker"; then
  prefix_maker=""
  cat "$build/wine/template.log" >&2
  step_failed "the Wine prefix could not be made"
fi
prefix_maker=""
session_wine || step_failed "no Wine prefix"

# The x86-64 tree holds its in-process suites and every end-to-end scenario against both
# executables (names ending in .win64 and .win32); the i686 tree holds its in-process suites,
# run by Wine's 32-bit loader. Both trees' tests run in one ctest, so its two slots stay busy:
# a test that needs the desktop alone (RUN_SERIAL) waits for a slot of either tree's.
if [ "$i686_side" = yes ]; then
  echo "== Windows-side tests: both builds in-process, and end to end (i686 by Wine's 32-bit loader)"
  both_trees "$build/windows" "$build/win64" "$build/win32" || step_failed "no ctest file for both trees"
  check_tree "$build/windows"
  run_tree windows "$build/windows" -j 2
else
  echo "== Windows-side tests: x86-64 in-process and end to end"
  check_tree "$build/win64"
  run_tree win64 "$build/win64" -j 2 -LE e2e-win32
  count_not_run "$build/win64" -L e2e-win32
  count_not_run "$build/win32"
fi
