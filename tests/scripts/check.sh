# Sourced by the scripts' checks: a scratch folder removed at exit, and failures that name the
# case and the line.
set -uo pipefail
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
scratch=$(mktemp -d)
check_failures=0
at_exit_hooks=()
check_end() {
  local hook
  for hook in "${at_exit_hooks[@]}"; do eval "$hook"; done
  rm -rf "$scratch"
  if [ "$check_failures" -ne 0 ]; then
    echo "$check_failures check(s) failed"
    exit 1
  fi
  echo "all checks held"
}
trap check_end EXIT

fail() {
  echo "FAILED (line ${BASH_LINENO[0]}): $*"
  check_failures=$((check_failures + 1))
}

# expect_eq WHAT ACTUAL EXPECTED
expect_eq() {
  if [ "$2" != "$3" ]; then fail "$1: got [$2], expected [$3]"; fi
}

# A stand-in for Wine's loaders (DORVANE_WINE_DIR): it makes what wineboot would make, and logs
# each call with its prefix to $scratch/wine.log.
fake_wine() {
  local dir=$scratch/fake-wine
  mkdir -p "$dir"
  cat >"$dir/wine64" <<'STUB'
#!/bin/sh
echo "wine64 $WINEPREFIX $*" >>"$FAKE_WINE_LOG"
case $1 in
  wineboot) mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" && echo made >"$WINEPREFIX/system.reg" ;;
  winepath) echo 'Z:\settings.reg' ;;
  --version) echo wine-fake ;;
esac
STUB
  cat >"$dir/wineserver" <<'STUB'
#!/bin/sh
# Whether the prefix was still there, so a check can tell the order of stop and removal.
there=gone
[ -d "$WINEPREFIX" ] && there=present
echo "wineserver $WINEPREFIX $* ($there)" >>"$FAKE_WINE_LOG"
STUB
  chmod +x "$dir/wine64" "$dir/wineserver"
  export DORVANE_WINE_DIR=$dir FAKE_WINE_LOG=$scratch/wine.log
  : >"$FAKE_WINE_LOG"
}
