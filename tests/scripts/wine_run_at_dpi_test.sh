#!/usr/bin/env bash
# wine-run-at-dpi.sh runs the program in a copy of the prefix in which Wine's reg.exe has set the
# asked LogPixels in HKCU\Control Panel\Desktop and whose server has ended since (Wine reads the
# value only as its server starts), hands back the program's exit code, stops only the copy's
# wineserver, removes the copy, and leaves the prefix it copied untouched. That the value takes
# is shown by the end-to-end scenarios at other scales, which read the dpi inside the program.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
fake_wine
# The program (any call but reg's): what it was told of the dpi, then exit code 3.
cat >"$DORVANE_WINE_DIR/wine64" <<'STUB'
#!/bin/sh
echo "wine64 $WINEPREFIX $*" >>"$FAKE_WINE_LOG"
[ "$1" = reg ] && exit 0
echo "$DORVANE_TEST_DPI" >"$FAKE_WINE_LOG.dpi"
stat -c %h "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" "$WINEPREFIX/user.reg" >"$FAKE_WINE_LOG.links"
exit 3
STUB
export DORVANE_BUILD_ROOT=$scratch/build
unset DORVANE_WINEPREFIX

prefix=$DORVANE_BUILD_ROOT/wine/prefix
mkdir -p "$prefix"
touch "$prefix/.dorvane-prefix"
stat -L -c '%s %Y' "$DORVANE_WINE_DIR/wine64" >"$prefix/.dorvane-ready"
printf 'WINE REGISTRY Version 2\n\n[Control Panel\\\\Desktop] 1797431824\n"LogPixels"=dword:00000060\n' \
  >"$prefix/user.reg"
mkdir -p "$prefix/drive_c/windows/system32"
echo MZ >"$prefix/drive_c/windows/system32/kernel32.dll"
before=$(cat "$prefix/user.reg")
bash "$scripts/wine-run-at-dpi.sh" 144 "$scratch/program.exe" --arg >/dev/null 2>&1
expect_eq "the program's exit code" "$?" 3
expect_eq "the program was told the dpi" "$(cat "$FAKE_WINE_LOG.dpi")" 144
expect_eq "the prefix copied is untouched" "$(cat "$prefix/user.reg")" "$before"
# The system folders' files are shared with the prefix copied, the registry is the copy's own.
expect_eq "links to the system file, to the registry" "$(cat "$FAKE_WINE_LOG.links" | tr '\n' ' ')" "2 1 "
expect_eq "no copy is left" "$(find "$DORVANE_BUILD_ROOT/wine" -maxdepth 1 -name 'dpi.*')" ""

ran=$(grep '^wine64 .* --arg$' "$FAKE_WINE_LOG" | awk '{print $2}')
[[ $ran == "$DORVANE_BUILD_ROOT/wine/dpi."* ]] || fail "the program ran in [$ran]"
# In the copy, in this order: the value set, the server ended and waited for, the program.
expect_eq "what ran in the copy" "$(grep -F " $ran " "$FAKE_WINE_LOG" | sed "s|$ran|COPY|" | head -n 4)" \
  "wine64 COPY reg add HKCU\\Control Panel\\Desktop /v LogPixels /t REG_DWORD /d 144 /f
wineserver COPY -k (present)
wineserver COPY -w (present)
wine64 COPY $scratch/program.exe --arg"
stopped=$(grep '^wineserver ' "$FAKE_WINE_LOG" | awk '{print $2}' | sort -u)
expect_eq "only the copy's wineserver was stopped" "$stopped" "$ran"

# A dpi that is no number is refused before anything runs.
: >"$FAKE_WINE_LOG"
bash "$scripts/wine-run-at-dpi.sh" 1.5 "$scratch/program.exe" >/dev/null 2>&1
expect_eq "a dpi that is no number: exit code" "$?" 2
expect_eq "a dpi that is no number: nothing ran" "$(cat "$FAKE_WINE_LOG")" ""
