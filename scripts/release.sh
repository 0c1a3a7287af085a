#!/usr/bin/env bash
# Makes what a user downloads: dist/Dorvane-<version>-win32.zip, holding the stripped i686
# Dorvane.exe, its guide 说明.txt (code page 936, CR LF) and SHA256SUMS. The version is the one
# in resources/version.h.
#
# It builds the checked-out commit, not the working tree: the commit's files are taken out of
# git into a tree of the release's own and built there with the commit's own build script, the
# same configuration as the tree the tests run. The same commit then gives the same bytes in any
# folder, at any time and for any user: the build keeps no folder, time or user in the
# executable, and the zip's entries take the commit's date.
#
# Usage: release.sh [COMMIT]      another commit than the checked-out one (a tag, a hash)
# Environment: DORVANE_BUILD_ROOT  the release's tree is BUILD_ROOT/release (default build/)
#              DORVANE_DIST        where the zip goes (default dist/ in the repository)
#              DORVANE_RELEASE_TREE  an i686 tree built from this checkout, clean and at the
#                                  commit, and up to date (the tree the tests ran): its
#                                  Dorvane.exe is taken instead of a build of the release's own
# Needs what scripts/setup.sh installs, and git.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
say() { echo "release: $*"; }
stop() {
  echo "release: $*" >&2
  exit 1
}

for tool in git cmake ninja i686-w64-mingw32-g++-posix i686-w64-mingw32-strip python3; do
  command -v "$tool" >/dev/null || stop "$tool is missing: run scripts/setup.sh first"
done
git -C "$root" rev-parse --git-dir >/dev/null 2>&1 ||
  stop "$root is not a git checkout: a release is made from a commit"
commit=$(git -C "$root" rev-parse --verify --quiet "${1:-HEAD}^{commit}") ||
  stop "${1:-HEAD} names no commit"
if [ -z "${1:-}" ] && [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  say "the working tree has changes that are not committed; the release is of $commit without them"
fi

build_root=${DORVANE_BUILD_ROOT:-$root/build}
case $build_root in /*) ;; *) build_root=$PWD/$build_root ;; esac
work=$build_root/release
dist=${DORVANE_DIST:-$root/dist}
# Made afresh each time, so nothing of an earlier release or another commit stays in it.
rm -rf "$work/source" "$work/win32" "$work/stage"
mkdir -p "$work/source" "$work/stage" "$dist"
git -C "$root" archive --format=tar "$commit" | tar -x -C "$work/source"

# The commit's date is the zip entries' time. The build is not told it: the build's own flags
# keep every time out of the executable, as they do in the trees the tests run.
epoch=$(git -C "$root" log -1 --format=%ct "$commit")
version=$(sed -n 's/^#define DORVANE_VERSION_\(MAJOR\|MINOR\|PATCH\|BUILD\) \([0-9]\+\)$/\2/p' \
  "$work/source/resources/version.h" | paste -sd.)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  stop "resources/version.h of $commit gives no version (got '$version')"

tree=${DORVANE_RELEASE_TREE:-}
if [ -n "$tree" ]; then
  # Only a tree that is this commit's, byte for byte, stands for a build of it.
  [ "$commit" = "$(git -C "$root" rev-parse HEAD)" ] &&
    [ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
    stop "$tree is not taken: the release is of $commit, and the checkout is not that commit, clean"
  grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$tree/CMakeCache.txt" 2>/dev/null ||
    stop "$tree is not taken: it is no tree of $root"
  ninja -C "$tree" -n src/app/Dorvane.exe 2>/dev/null | grep -q "no work to do" ||
    stop "$tree is not taken: it is not up to date"
  say "taking Dorvane $version (i686) of $commit from $tree"
  mkdir -p "$work/win32/src/app"
  cp "$tree/src/app/Dorvane.exe" "$work/win32/src/app/Dorvane.exe"
else
  say "building Dorvane $version (i686) from $commit in $work"
  DORVANE_BUILD_ROOT=$work bash "$work/source/scripts/build.sh" win32 --target Dorvane
fi
exe=$work/stage/Dorvane.exe
# strip writes a new PE header and stamps it with SOURCE_DATE_EPOCH when that is set, else with
# the time of day; 0 keeps the linker's empty stamp.
SOURCE_DATE_EPOCH=0 i686-w64-mingw32-strip -o "$exe" "$work/win32/src/app/Dorvane.exe"
# The executable that ships carries the version record of version.h, whatever strip did.
checked=$(python3 "$work/source/resources/check_pe_resources.py" "$exe" i686 2>&1) ||
  stop "the stripped executable fails the resources check: $checked"

zip=$dist/Dorvane-$version-win32.zip
python3 "$work/source/scripts/release_zip.py" "$zip" "$exe" "$work/source/docs/guide.zh-CN.txt" \
  "$version" "$epoch"
say "$zip"
say "Dorvane.exe sha256 $(sha256sum "$exe" | cut -d' ' -f1)"
say "zip         sha256 $(sha256sum "$zip" | cut -d' ' -f1)"
