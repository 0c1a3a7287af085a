#!/usr/bin/env bash
# Every test of the tree these checks run in has a time-out of its own: without one, ctest
# waits about four months for a test that hangs. And no test is judged skipped by its output
# alone (SKIP_REGULAR_EXPRESSION): a test that printed a skip and then failed or crashed would
# pass as a skip. test.sh runs this check on the Windows trees too, before their tests.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
tree=${DORVANE_TEST_TREE:?the tree to look at}

listing=$(ctest --test-dir "$tree" --show-only=json-v1) || fail "ctest cannot list $tree"
result=$(python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
def has(t, name, ok):
    return any(p["name"] == name and ok(p["value"]) for p in t.get("properties", []))
without = [t["name"] for t in tests if not has(t, "TIMEOUT", lambda v: v > 0)]
by_output = [t["name"] for t in tests if has(t, "SKIP_REGULAR_EXPRESSION", lambda v: v not in ("", []))]
print(len(tests))
print(" ".join(without))
print(" ".join(by_output))' <<<"$listing")
{
  read -r count
  read -r without
  read -r by_output
} <<<"$result"
[ "${count:-0}" -gt 0 ] || fail "no test listed in $tree"
expect_eq "tests without a time-out" "$without" ""
expect_eq "tests skipped by their output alone" "$by_output" ""
