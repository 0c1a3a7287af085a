#!/usr/bin/env bash
# The closing line counts each outcome apart: a skipped test (exit code 77, or GoogleTest's
# SKIPPED) is not a pass, a disabled one is not run, a test that could not start and a ctest
# that ended badly without a failed test are failures; a program that holds many GoogleTest
# tests adds its own skipped and disabled ones.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
export DORVANE_BUILD_ROOT=$scratch/build
source "$scripts/common.sh"

mkdir -p "$scratch/project"
cat >"$scratch/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(tally NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME fails COMMAND false)
add_test(NAME skips COMMAND sh -c "exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME disabled COMMAND true)
set_tests_properties(disabled PROPERTIES DISABLED TRUE)
add_test(NAME cannot_start COMMAND /nonexistent/program)
add_test(NAME gtest_skips COMMAND sh -c "echo '[  SKIPPED ] Suite.Test'")
set_tests_properties(gtest_skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME many COMMAND sh -c "printf '[  PASSED  ] 3 tests.\\n[  SKIPPED ] 2 tests, listed below:\\n\\n  YOU HAVE 1 DISABLED TEST\\n'")
CMAKE
cmake -S "$scratch/project" -B "$scratch/project/build" >/dev/null || fail "configure"

run_tree tally "$scratch/project/build" >/dev/null
expect_eq "one tree" "$(closing_line)" "2 passed, 2 failed, 4 skipped, 2 not run"

# A ctest that cannot run at all reports no test; it still counts as one failure, and the
# counts so far stay.
run_tree broken "$scratch/no-such-tree" >/dev/null
expect_eq "a broken tree added" "$(closing_line)" "2 passed, 3 failed, 4 skipped, 2 not run"

# A tree that holds no test at all: ctest says "No tests were found" and exits 0, so the tree
# counts as one failure. So does a tree whose results cannot be read: here a ctest stand-in
# whose JUnit file is cut short, as when a run is killed while writing it.
mkdir -p "$scratch/empty"
cat >"$scratch/empty/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(empty NONE)
enable_testing()
CMAKE
cmake -S "$scratch/empty" -B "$scratch/empty/build" >/dev/null || fail "configure the empty tree"
out=$(run_tree empty "$scratch/empty/build" 2>&1; closing_line)
expect_eq "an empty tree added" "$(tail -n 1 <<<"$out")" "2 passed, 4 failed, 4 skipped, 2 not run"
[[ $out == *"ran no test"* ]] || fail "no word that the empty tree ran no test: [$out]"

mkdir -p "$scratch/cut-bin"
cat >"$scratch/cut-bin/ctest" <<'STUB'
#!/bin/sh
# Writes the start of a JUnit file and stops, with ctest's success code.
while [ $# -gt 0 ]; do
  [ "$1" = --output-junit ] && printf '<?xml version="1.0"?>\n<testsuite tests="1">\n<testcase name="x" status="run"' >"$2"
  shift
done
exit 0
STUB
chmod +x "$scratch/cut-bin/ctest"
passed=0 failed=0 skipped=0 not_run=0
out=$(PATH=$scratch/cut-bin:$PATH run_tree cut "$scratch/empty/build" 2>&1; closing_line)
expect_eq "a tree whose results cannot be read" "$(tail -n 1 <<<"$out")" "0 passed, 1 failed, 0 skipped, 0 not run"
[[ $out == *"cannot be read"* ]] || fail "no word that the results cannot be read: [$out]"
