#!/usr/bin/env bash
# After a reboot the binfmt_misc handler that set-up registered is gone. wine-run.sh, which
# starts every i686 program of the tests and benchmarks, must then say what to do instead of
# handing the program to a loader that cannot start, and must start it as usual wherever 32-bit
# programs still start (a kernel that runs 32-bit code itself needs no handler at all).
#
# Kernels differ here from machine to machine, so the test does not depend on this one's: each
# case runs in a user namespace with a binfmt_misc of its own, holding one handler for 32-bit
# x86 programs that the kernel asks before it would run them itself. A handler whose
# interpreter fails stands for a machine where they cannot start, one whose interpreter
# succeeds for a machine where they can. The machine's handlers are not touched.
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

# The first 20 bytes of a 32-bit x86 ELF executable, as handlers for i386 match them.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# start_with INTERPRETER: wine-run.sh's output and exit code, in a namespace whose only handler
# for 32-bit programs hands them to INTERPRETER.
start_with() {
  unshare --user --map-root-user --mount bash -c '
    mkdir -p "$1/binfmt" && mount -t binfmt_misc binfmt_misc "$1/binfmt" || exit 90
    printf ":stand-in:M::%s:%s:%s:F" "$3" "$4" "$5" >"$1/binfmt/register" || exit 91
    bash "$2/wine-run.sh" "$1/i386.exe"' sh "$scratch" "$scripts" "$magic" "$mask" "$1" 2>&1
}

# Cases: interpreter | exit code | what the output must hold | what it must not hold
while IFS='|' read -r interpreter code holds lacks; do
  out=$(start_with "$interpreter")
  rc=$?
  case=${interpreter##*/}
  [ "$rc" -ne 90 ] && [ "$rc" -ne 91 ] || { fail "$case: no binfmt_misc of its own ($rc): $out"; continue; }
  expect_eq "$case: exit code ($out)" "$rc" "$code"
  [[ $out == *"$holds"* ]] || fail "$case: no \"$holds\" in [$out]"
  [ -z "$lacks" ] || [[ $out != *"$lacks"* ]] || fail "$case: \"$lacks\" in [$out]"
done <<'CASES'
/usr/bin/false|1|run scripts/setup.sh again|loader ran
/usr/bin/true|0|the 32-bit loader ran|setup.sh
CASES

# With the machine's own handlers and kernel, the same start goes through wherever set-up says
# 32-bit programs start: the refusal above is no refusal of every i386 file.
if bash "$scripts/setup.sh" --check-i686 >/dev/null 2>&1; then
  out=$(bash "$scripts/wine-run.sh" "$scratch/i386.exe" 2>&1)
  expect_eq "with the machine's handlers" "$out" "the 32-bit loader ran"
fi
