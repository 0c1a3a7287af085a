#!/usr/bin/env bash
# Configures and builds the three trees from one source list:
#   build/native  the portable logic and its tests (AddressSanitizer + UBSan)
#   build/win64   x86-64 Windows: the executable and every Windows-side test, run under wine64
#   build/win32   i686 Windows: the product, build/win32/src/app/Dorvane.exe
# Usage: build.sh [native|win64|win32 ...] [--target TARGET ...]   (default: all three trees,
#        every target; with --target, only those targets of each tree named)
# DORVANE_BUILD_ROOT puts the trees elsewhere (default: build/), so two checkouts' or two
# people's builds never share a tree.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
targets=()
only=()
while [ $# -gt 0 ]; do
  case $1 in
    --target) only+=(--target "${2:?--target needs a target}"); shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(native win64 win32)
jobs=$(nproc)

for t in "${targets[@]}"; do
  dir=${DORVANE_BUILD_ROOT:-$root/build}/$t
  case $t in
    native) toolchain=() ;;
    win64) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake") ;;
    win32) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake") ;;
    *) echo "build.sh: unknown tree $t" >&2; exit 2 ;;
  esac
  # The x86-64 tree's scenarios also drive the i686 product of the tree beside it, which that
  # tree is told here; a tree that does not know it yet is configured again.
  i686=""
  if [ "$t" = win64 ]; then
    i686=$(realpath -m "${DORVANE_BUILD_ROOT:-$root/build}/win32/src/app/Dorvane.exe")
    toolchain+=(-DDORVANE_I686_EXE="$i686")
  fi
  if [ ! -f "$dir/build.ninja" ] ||
    { [ -n "$i686" ] && ! grep -qxF "DORVANE_I686_EXE:FILEPATH=$i686" "$dir/CMakeCache.txt" 2>/dev/null; }; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${toolchain[@]}" >/dev/null
  fi
  echo "== build $t"
  cmake --build "$dir" -j "$jobs" "${only[@]}"
done
