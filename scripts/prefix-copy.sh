# Sourced by the scripts that run one program in a copy of a Wine prefix, under a wineserver of
# its own: a setting the program changes, or one Wine reads only as its server starts, then
# reaches neither the programs beside it nor those after it.
# prefix_copy_make BASE NAME: copies BASE to a new folder BUILD_ROOT/wine/NAME.XXXXXX, named in
# $prefix_copy, and removes it, after stopping its server, when the calling script ends.
prefix_copy=""

# prefix_clone FROM TO: copies the prefix FROM into the empty folder TO. The system folders
# (drive_c/windows/system32 and syswow64) hold most of a prefix's gigabyte and nothing run in
# a copy writes there, so their files are hard links to FROM's; every other file, the registry
# included, is a copy of its own. (A Wine update would rewrite the system folders on the next
# start: a prefix made by an older Wine is made again by wine-prefix.sh, not updated in place.)
prefix_clone() {
  local from=$1 to=$2 shared
  # The base's server may still be running and saving its registry: tar's "file changed as we
  # read it" (its status 1) is then no failure, since the copy's server reads whatever was saved.
  {
    tar -C "$from" --warning=no-file-changed --exclude=./drive_c/windows/system32 \
      --exclude=./drive_c/windows/syswow64 -cf - .
    [ $? -le 1 ]
  } | tar -C "$to" -xpf - || return 1
  for shared in drive_c/windows/system32 drive_c/windows/syswow64; do
    [ ! -d "$from/$shared" ] || cp -a --link "$from/$shared" "$to/$shared" || return 1
  done
}
prefix_copy_remove() {
  [ -n "$prefix_copy" ] || return 0
  WINEPREFIX=$prefix_copy "${DORVANE_WINE_DIR:-/usr/lib/wine}/wineserver" -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix_copy "${DORVANE_WINE_DIR:-/usr/lib/wine}/wineserver" -w >/dev/null 2>&1 || true
  rm -rf "$prefix_copy"
}
prefix_copy_make() {
  local base=$1 name=$2
  local root=${DORVANE_BUILD_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}
  mkdir -p "$root/wine" || return 1
  prefix_copy=$(mktemp -d "$root/wine/$name.XXXXXX") || return 1
  trap prefix_copy_remove EXIT
  # The base prefix's server may be running; its registry is on disk as it last saved it, which
  # holds every setting the prefix was made with. The copy belongs to no run of test.sh.
  prefix_clone "$base" "$prefix_copy" || return 1
  rm -f "$prefix_copy/.dorvane-run"
}
