#!/usr/bin/env bash
# test.sh and e2e.sh end with the closing line even when a step before the tests fails, and that
# failure is counted.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

# A build root that cannot be made: the build fails before any test runs. The set-up is a
# stand-in that notes it ran: a check must not install packages or register handlers.
touch "$scratch/not-a-folder"
printf '#!/bin/sh\necho ran >>"%s"\n' "$scratch/setup.log" >"$scratch/setup.sh"
export DORVANE_SETUP=$scratch/setup.sh
for script in test.sh e2e.sh; do
  out=$(DORVANE_BUILD_ROOT=$scratch/not-a-folder/build bash "$scripts/$script" 2>&1)
  rc=$?
  expect_eq "$script: exit code" "$((rc != 0))" 1
  expect_eq "$script: closing line" "$(tail -n 1 <<<"$out")" "0 passed, 1 failed, 0 skipped, 0 not run"
done
