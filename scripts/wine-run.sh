#!/usr/bin/env bash
# Runs one Windows program in the zh_CN.UTF-8 locale, so the ANSI code page is 936: an x86-64
# program under wine64, an i686 one under Wine's 32-bit loader (which qemu-user runs where the
# kernel runs no 32-bit code). ctest uses it as the cross-compiling emulator of both trees.
# DORVANE_WINE_LOCALE names another Unix locale: C.UTF-8 gives the code page 1252 of a Windows
# whose language for non-Unicode programs is not Chinese. The programs it starts run in it too.
# The prefix is DORVANE_WINEPREFIX (test.sh, e2e.sh, bench.sh and run.sh set it to a prefix of
# their run's own); without it, BUILD_ROOT/wine/prefix, made on first use.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${DORVANE_WINEPREFIX:-${DORVANE_BUILD_ROOT:-$here/../build}/wine/prefix}
wine_dir=${DORVANE_WINE_DIR:-/usr/lib/wine}
"$here/wine-prefix.sh" "$prefix"
locale=${DORVANE_WINE_LOCALE:-zh_CN.UTF-8}
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} LANG=$locale LC_ALL=$locale
export WINEDLLOVERRIDES="mscoree,mshtml="
loader=$wine_dir/wine64
# The PE header's machine field: 014c is i386.
if [ -f "${1:-}" ] && [ "$(od -An -tx2 -j "$(od -An -tu4 -j 60 -N4 "$1" | tr -d ' ')" -N6 "$1" 2>/dev/null |
  awk '{print $3}')" = 014c ]; then
  loader=$wine_dir/wine
  # A handler registered at set-up does not outlive a reboot: say so, not a bare failure.
  bash "$here/setup.sh" --check-i686 || exit 1
fi
# A GoogleTest program told of a premature-exit file (TEST_PREMATURE_EXIT_FILE, a host path, as
# ctest's ENVIRONMENT gives it) makes the file as its tests start and removes it once they have
# all been run and reported: a file still there afterwards means the program ended in the middle,
# by an exit of its own or a crash that the exit code may not show. The program gets the path as
# a Windows one, through drive Z:, which is the host's root.
premature=${TEST_PREMATURE_EXIT_FILE:-}
if [ -n "$premature" ]; then
  rm -f "$premature"
  export TEST_PREMATURE_EXIT_FILE="Z:${premature//\//\\}"
elif [ "$locale" = zh_CN.UTF-8 ]; then
  exec "$loader" "$@"
fi
rc=0
if [ "$locale" = zh_CN.UTF-8 ]; then
  "$loader" "$@" || rc=$?
else
  # The prefix keeps one set of regional settings, and a program of another locale replaces
  # them with its locale's defaults as it starts; Chinese programs beside it or after it would
  # find those instead of the values the prefix pins. It runs in a copy of the prefix.
  source "$here/prefix-copy.sh"
  prefix_copy_make "$prefix" locale
  WINEPREFIX=$prefix_copy "$loader" "$@" || rc=$?
fi
if [ -n "$premature" ] && [ -e "$premature" ]; then
  echo "wine-run.sh: $1 ended before all its tests had run (exit code $rc)" >&2
  rm -f "$premature"
  [ "$rc" -ne 0 ] || rc=1
fi
exit "$rc"
