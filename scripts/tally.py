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
disabled tests only in its output; those are added to the skipped and not-run counts.

Usage: tally.py JUNIT.xml...
"""
import re
import sys
import xml.etree.ElementTree as ET

SKIP_REASONS = ("SKIP_RETURN_CODE", "SKIP_REGULAR_EXPRESSION")
GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\d+) tests?, listed below", re.M)
GTEST_DISABLED = re.compile(r"YOU HAVE (\d+) DISABLED TESTS?")


def tally(path, counts):
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status")
        output = case.findtext("system-out") or ""
        if status == "run":
            counts[0] += 1
            counts[2] += sum(int(n) for n in GTEST_SKIPPED.findall(output))
            counts[3] += sum(int(n) for n in GTEST_DISABLED.findall(output))
        elif status == "disabled":
            counts[3] += 1
        elif status == "notrun":
            skip = case.find("skipped")
            reason = skip.get("message", "") if skip is not None else ""
            counts[2 if reason.startswith(SKIP_REASONS) else 1] += 1
        else:
            counts[1] += 1


def main(paths):
    if not paths:
        sys.exit(__doc__)
    counts = [0, 0, 0, 0]
    for path in paths:
        tally(path, counts)
    print(*counts)


if __name__ == "__main__":
    main(sys.argv[1:])
