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

# With the list of expected skips, a skip counts as one only where a line names it for a kind of
# this machine; any other is a failure and is named with the test's reason. Skips inside a
# GoogleTest program are judged by TEST/Suite.Case.
mkdir -p "$scratch/listed"
cat >"$scratch/listed/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(listed NONE)
enable_testing()
add_test(NAME listed_skip COMMAND sh -c "exit 77")
add_test(NAME qemu_skip COMMAND sh -c "exit 77")
add_test(NAME unlisted_skip COMMAND sh -c "printf '[ RUN      ] A.B\\nthe reason it gave\\n[  SKIPPED ] A.B (0 ms)\\n'; exit 77")
set_tests_properties(listed_skip qemu_skip unlisted_skip PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME program COMMAND sh -c "printf '[ RUN      ] S.Listed\\n[  SKIPPED ] S.Listed (0 ms)\\n[ RUN      ] S.Other\\nno such thing here\\n[  SKIPPED ] S.Other (0 ms)\\n[  PASSED  ] 1 test.\\n[  SKIPPED ] 2 tests, listed below:\\n[  SKIPPED ] S.Listed\\n[  SKIPPED ] S.Other\\n'")
CMAKE
cmake -S "$scratch/listed" -B "$scratch/listed/build" >/dev/null || fail "configure the listed tree"
cat >"$scratch/skips.txt" <<'LIST'
# test          kind  why
listed_*        any   a reason
qemu_skip       qemu  only where it is emulated
program/S.L?sted any  a reason
LIST
for kinds in i386 qemu,no-chattr; do
  passed=0 failed=0 skipped=0 not_run=0
  skip_list=$scratch/skips.txt machine_kinds=$kinds
  out=$(run_tree "listed-$kinds" "$scratch/listed/build" 2>&1; closing_line)
  case $kinds in
    i386) expect_eq "$kinds: the counts" "$(tail -n 1 <<<"$out")" "1 passed, 3 failed, 2 skipped, 0 not run"
      [[ $out == *"qemu_skip: (no reason given)"* ]] || fail "$kinds: the skip of another kind is not named: [$out]" ;;
    *) expect_eq "$kinds: the counts" "$(tail -n 1 <<<"$out")" "1 passed, 2 failed, 3 skipped, 0 not run" ;;
  esac
  [[ $out == *"unlisted_skip: the reason it gave"* ]] || fail "$kinds: the unlisted skip is not named with its reason: [$out]"
  [[ $out == *"program/S.Other: no such thing here"* ]] || fail "$kinds: the unlisted skip inside a program is not named: [$out]"
done
skip_list="" machine_kinds=""

# Tests not run fail the run, however the rest went; DORVANE_ALLOW_NO_I686=1 excuses the i686
# tests that could not start, and nothing else. A ctest that cannot list them is a failure, not 0.
run_finish() {
  (
    passed=$1 failed=0 skipped=0 not_run=$2 i686_not_run=$3
    DORVANE_ALLOW_NO_I686=$4
    finish
  )
}
for c in "1 2 2 '' 1 1 passed, 1 failed, 0 skipped, 2 not run" \
  "1 2 2 1 0 1 passed, 0 failed, 0 skipped, 2 not run" \
  "1 3 2 1 1 1 passed, 1 failed, 0 skipped, 3 not run" \
  "1 0 0 '' 0 1 passed, 0 failed, 0 skipped, 0 not run"; do
  eval "set -- $c"
  out=$(run_finish "$1" "$2" "$3" "$4" 2>&1)
  rc=$?
  shift 4
  expect_eq "not run $c: exit code" "$rc" "$1"
  shift
  expect_eq "not run $c: closing line" "$(tail -n 1 <<<"$out")" "$*"
done
passed=0 failed=0 skipped=0 not_run=0 i686_not_run=0
count_not_run "$scratch/listed/build" >/dev/null
expect_eq "i686 tests counted as not run" "$(closing_line)" "0 passed, 0 failed, 0 skipped, 4 not run"
out=$(count_not_run "$scratch/no-such-tree"; closing_line)
expect_eq "a tree that cannot be listed" "$(tail -n 1 <<<"$out")" "0 passed, 1 failed, 0 skipped, 4 not run"
