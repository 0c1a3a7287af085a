#!/usr/bin/env bash
# After a reboot the binfmt_misc handler that starts 32-bit programs is gone. wine-run.sh, which
# starts every i686 program of the tests and benchmarks, then says what to do instead of
# handing the program to a loader that cannot start. Shown in a user namespace with a
# binfmt_misc of its own and no handler in it; the machine's handlers are not touched.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
export DORVANE_BUILD_ROOT=$scratch/build
fake_wine
if ! unshare --user --map-root-user --mount true 2>/dev/null; then
  echo "no user namespaces here: a machine without the handler cannot be shown"
  check_end() { rm -rf "$scratch"; exit 77; }
  exit 77
fi
# The loader stand-in says it ran, so a start that should have been refused shows.
printf '#!/bin/sh\necho "the 32-bit loader ran"\n' >"$DORVANE_WINE_DIR/wine"
chmod +x "$DORVANE_WINE_DIR/wine"

# The smallest file wine-run.sh reads as an i386 executable: "MZ", the PE header's offset at
# 60, "PE\0\0" and machine 0x014c there.
{
  printf 'MZ'
  head -c 58 /dev/zero
  printf '\100\000\000\000'
  printf 'PE\000\000\114\001'
} >"$scratch/i386.exe"

out=$(unshare --user --map-root-user --mount bash -c '
  mkdir -p "$1/binfmt" && mount -t binfmt_misc binfmt_misc "$1/binfmt" || exit 90
  bash "$2/wine-run.sh" "$1/i386.exe"' sh "$scratch" "$scripts" 2>&1)
rc=$?
expect_eq "exit code ($out)" "$rc" 1
[[ $out == *"run scripts/setup.sh again"* ]] || fail "no word of what to do: [$out]"
[[ $out != *"loader ran"* ]] || fail "the loader was started anyway"

# Where this machine starts 32-bit programs, the same start goes through: the check above is no
# refusal of every i386 file.
if bash "$scripts/setup.sh" --check-i686 >/dev/null 2>&1; then
  out=$(bash "$scripts/wine-run.sh" "$scratch/i386.exe" 2>&1)
  expect_eq "with the machine's handlers" "$out" "the 32-bit loader ran"
fi
