#!/usr/bin/env bash
# Every test of the tree these checks run in has a time-out of its own: without one, ctest
# waits about four months for a test that hangs. test.sh runs this check on the Windows trees
# too, before their tests.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
tree=${DORVANE_TEST_TREE:?the tree to look at}

listing=$(ctest --test-dir "$tree" --show-only=json-v1) || fail "ctest cannot list $tree"
result=$(python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
def has(t, name, ok):
    return any(p["name"] == name and ok(p["value"]) for p in t.get("properties", []))
without = [t["name"] for t in tests if not has(t, "TIMEOUT", lambda v: v > 0)]
print(len(tests))
print(" ".join(without))
' <<<"$listing")
{
  read -r count
  read -r without
} <<<"$result"
[ "${count:-0}" -gt 0 ] || fail "no test listed in $tree"
expect_eq "tests without a time-out" "$without" ""
