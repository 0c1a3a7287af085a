#!/usr/bin/env python3
"""Counts what ctest's JUnit files (ctest --output-junit) report: prints "PASSED FAILED SKIPPED
NOT_RUN" on one line.

ctest's own summary counts a skipped test as passed, and its JUnit totals count a missing
executable as skipped, so each test case is judged here by itself:
  status "run"       passed
  status "fail"      failed
  status "disabled"  not run
  status "notrun"    skipped when a skip rule matched (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION),
                     otherwise failed: the test could not be started at all
A program that holds many GoogleTest tests in one ctest test reports its own skipped and
disabled tests only in its output; those are added to the skipped and not-run counts, each
skipped one by the name TEST/Suite.Case.

With --expected LIST, a skip counts as one only when a line of LIST names it for a kind of this
machine (--machine, kinds joined by commas; "any" holds everywhere); any other skip is a failure,
named on the standard error with the reason the test gave. LIST has one line per skip:
  TEST-PATTERN  KIND  WHY...
with # comments; the pattern's * and ? match any text and any one character.

Usage: tally.py [--expected LIST --machine KINDS] JUNIT.xml...
"""
import fnmatch
import re
import sys
import xml.etree.ElementTree as ET

SKIP_REASONS = ("SKIP_RETURN_CODE", "SKIP_REGULAR_EXPRESSION")
GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\d+) tests?, listed below:\n((?:\[  SKIPPED \] \S+\n)*)",
                           re.M)
GTEST_SKIPPED_NAME = re.compile(r"^\[  SKIPPED \] (\S+)$", re.M)
GTEST_DISABLED = re.compile(r"YOU HAVE (\d+) DISABLED TESTS?")


def read_expected(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split(None, 2)
            if len(fields) < 3:
                sys.exit(f"{path}:{number}: a skip needs a test, a machine kind and a reason")
            rows.append((fields[0], fields[1]))
    return rows


def why(output, name):
    """The words a GoogleTest test gave for its skip: what its output holds between its start
    and its skip line, less GoogleTest's own "Skipped" line."""
    if "/" in name:
        suite_case = name.rsplit("/", 1)[1]
    else:  # a ctest test that ran one GoogleTest test
        run = re.search(r"^\[ RUN      \] (\S+)", output, re.M)
        suite_case = run.group(1) if run else name
    start = output.find(f"[ RUN      ] {suite_case}")
    ends = [output.find(f"{tag} {suite_case}", max(start, 0))
            for tag in ("[  SKIPPED ]", "[   SKIP   ]")]
    end = min((e for e in ends if e >= 0), default=-1)
    if start < 0 or end < 0:
        return ""
    lines = [l.strip() for l in output[start:end].splitlines()[1:]]
    lines = [l for l in lines if l and l != "Skipped" and not l.endswith(": Skipped")]
    return " / ".join(lines[-3:])


class Tally:
    def __init__(self, expected, kinds):
        self.counts = [0, 0, 0, 0]
        self.expected = expected
        self.kinds = set(kinds) | {"any"}

    def skipped(self, name, output):
        if self.expected is None or any(
                fnmatch.fnmatchcase(name, pattern) and kind in self.kinds
                for pattern, kind in self.expected):
            self.counts[2] += 1
            return
        self.counts[1] += 1
        reason = why(output, name) or "(no reason given)"
        print(f"a skip that is not on the list of expected skips: {name}: {reason}",
              file=sys.stderr)

    def add(self, path):
        for case in ET.parse(path).getroot().iter("testcase"):
            name = case.get("name", "")
            status = case.get("status")
            output = case.findtext("system-out") or ""
            if status == "run":
                self.counts[0] += 1
                for match in GTEST_SKIPPED.finditer(output):
                    names = GTEST_SKIPPED_NAME.findall(match.group(2))
                    for inner in names:
                        self.skipped(f"{name}/{inner}", output)
                    # A count whose names were cut off is still counted, as unnamed skips.
                    for _ in range(int(match.group(1)) - len(names)):
                        self.skipped(f"{name}/?", output)
                self.counts[3] += sum(int(n) for n in GTEST_DISABLED.findall(output))
            elif status == "disabled":
                self.counts[3] += 1
            elif status == "notrun":
                skip = case.find("skipped")
                reason = skip.get("message", "") if skip is not None else ""
                if reason.startswith(SKIP_REASONS):
                    self.skipped(name, output)
                else:
                    self.counts[1] += 1
            else:
                self.counts[1] += 1


def main(args):
    expected, kinds, paths = None, [], []
    while args:
        arg = args.pop(0)
        if arg == "--expected" and args:
            expected = read_expected(args.pop(0))
        elif arg == "--machine" and args:
            kinds = [k for k in args.pop(0).split(",") if k]
        else:
            paths.append(arg)
    if not paths:
        sys.exit(__doc__)
    tally = Tally(expected, kinds)
    for path in paths:
        tally.add(path)
    print(*tally.counts)


if __name__ == "__main__":
    main(sys.argv[1:])
