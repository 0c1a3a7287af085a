#!/usr/bin/env bash
# Runs the end-to-end scenarios alone: builds the x86-64 tree's end-to-end programs and the
# programs they drive (both builds' Dorvane.exe), and runs every e2e test under Wine on a virtual display and in a Wine
# prefix of this run's own. Ends with the same closing line as test.sh.
# Usage: e2e.sh [ctest arguments...]       e.g.  e2e.sh -R FirstRun
# Environment: DORVANE_BUILD_ROOT (the trees, default build/).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=$DORVANE_BUILD_ROOT

closing_line_at_exit

# Only the end-to-end programs and the program they test: a broken unrelated target need not
# stop the run. e2e_programs depends on every one of them.
# The scenarios drive both builds' Dorvane.exe (names ending in .win64 and .win32; `-L e2e-win64`
# runs one build's alone).
bash "$dorvane_root/scripts/build.sh" win64 --target e2e_programs || step_failed "the build failed"
# The soak and the regional scenario load helpers of the program's own width into it, so the
# i686 helpers too.
bash "$dorvane_root/scripts/build.sh" win32 --target Dorvane --target e2e_object_counter \
  --target e2e_load_library --target e2e_regional_change || step_failed "the build failed"

# After a reboot the binfmt_misc handler that starts the i686 program is gone; the set-up
# registers it again (in about a second when nothing else is missing).
session_setup || step_failed "the set-up failed"
expect_skips
session_display || step_failed "no virtual display"
session_wine || step_failed "no Wine prefix"
if [ "$i686_side" = yes ]; then
  run_tree e2e "$build/win64" -L e2e -j 2 "$@"
else
  run_tree e2e "$build/win64" -L e2e -LE e2e-win32 -j 2 "$@"
  count_not_run "$build/win64" -L e2e-win32 "$@"
fi
