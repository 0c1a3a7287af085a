#!/usr/bin/env bash
# wine-run-at-dpi.sh runs the program in a copy of the prefix whose registry has the asked
# LogPixels in HKCU\Control Panel\Desktop (replacing one that was there, keeping the key's other
# values), hands back the program's exit code, stops only the copy's wineserver and removes the
# copy, and leaves the prefix it copied untouched.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
fake_wine
# The program: what it saw of its prefix's registry and of its environment, then exit code 3.
cat >"$DORVANE_WINE_DIR/wine64" <<'STUB'
#!/bin/sh
echo "wine64 $WINEPREFIX $*" >>"$FAKE_WINE_LOG"
cp "$WINEPREFIX/user.reg" "$FAKE_WINE_LOG.reg"
echo "$DORVANE_TEST_DPI" >"$FAKE_WINE_LOG.dpi"
exit 3
STUB
export DORVANE_BUILD_ROOT=$scratch/build
unset DORVANE_WINEPREFIX

# Each case: the Desktop key of the prefix's user.reg before, and the key as the program must
# see it.
desktop_with_value='[Control Panel\\Desktop] 1797431824
#time=1dd8d6aeb2b4108
"FontSmoothing"="2"
"LogPixels"=dword:00000060
"WheelScrollLines"="3"'
desktop_seen='[Control Panel\\Desktop] 1797431824
#time=1dd8d6aeb2b4108
"LogPixels"=dword:00000090
"FontSmoothing"="2"
"WheelScrollLines"="3"'
for case in replaced added; do
  prefix=$DORVANE_BUILD_ROOT/wine/prefix
  rm -rf "$DORVANE_BUILD_ROOT"
  mkdir -p "$prefix"
  touch "$prefix/.dorvane-prefix" "$prefix/.dorvane-ready"
  {
    echo 'WINE REGISTRY Version 2'
    echo
    echo '[Software\\Wine\\Fonts] 1797431824'
    echo '"LogPixels"=dword:00000060'
    echo
    if [ $case = replaced ]; then
      echo "$desktop_with_value"
      echo
    fi
    echo '[Software\\Wine\\X11 Driver] 1797431824'
    echo '"Managed"="N"'
  } >"$prefix/user.reg"
  before=$(cat "$prefix/user.reg")
  : >"$FAKE_WINE_LOG"
  bash "$scripts/wine-run-at-dpi.sh" 144 "$scratch/program.exe" --arg >/dev/null 2>&1
  expect_eq "$case: the program's exit code" "$?" 3
  seen=$(cat "$FAKE_WINE_LOG.reg")
  desktop=$(awk '/^\[Control Panel\\\\Desktop\]/{on=1} on&&/^$/{exit} on' <<<"$seen")
  if [ $case = replaced ]; then
    expect_eq "$case: the Desktop key the program saw" "$desktop" "$desktop_seen"
  else
    expect_eq "$case: the Desktop key the program saw" "$desktop" '[Control Panel\\Desktop]
"LogPixels"=dword:00000090'
  fi
  expect_eq "$case: Wine's own font dpi is left alone" \
    "$(grep -c '"LogPixels"=dword:00000060' <<<"$seen")" 1
  expect_eq "$case: the program was told the dpi" "$(cat "$FAKE_WINE_LOG.dpi")" 144
  expect_eq "$case: the prefix copied is untouched" "$(cat "$prefix/user.reg")" "$before"
  expect_eq "$case: no copy is left" "$(find "$DORVANE_BUILD_ROOT/wine" -maxdepth 1 -name 'dpi.*')" ""
  ran=$(grep '^wine64 ' "$FAKE_WINE_LOG" | awk '{print $2}')
  [[ $ran == "$DORVANE_BUILD_ROOT/wine/dpi."* ]] || fail "$case: the program ran in [$ran]"
  stopped=$(grep '^wineserver ' "$FAKE_WINE_LOG" | awk '{print $2}' | sort -u)
  expect_eq "$case: only the copy's wineserver was stopped" "$stopped" "$ran"
done
