#!/usr/bin/env bash
# Every test of the tree these checks run in has a time-out of its own: without one, ctest
# waits about four months for a test that hangs.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
tree=${DORVANE_TEST_TREE:?the tree to look at}

listing=$(ctest --test-dir "$tree" --show-only=json-v1) || fail "ctest cannot list $tree"
result=$(python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
without = [t["name"] for t in tests
           if not any(p["name"] == "TIMEOUT" and p["value"] > 0 for p in t.get("properties", []))]
print(len(tests), " ".join(without))' <<<"$listing")
read -r count without <<<"$result"
[ "${count:-0}" -gt 0 ] || fail "no test listed in $tree"
expect_eq "tests without a time-out" "$without" ""
