#!/usr/bin/env bash
# wine-run.sh hands a GoogleTest program its premature-exit file (TEST_PREMATURE_EXIT_FILE) as a
# Windows path through drive Z:, and fails a program that left the file behind, one that ended
# in the middle of its tests, even when its exit code is 0; a program that ended its tests
# keeps its own exit code.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
fake_wine
# The program: makes the file it was named (as GoogleTest does when its tests start), removes
# it again unless told it ends early, and ends with the code it is given.
cat >"$DORVANE_WINE_DIR/wine64" <<'STUB'
#!/bin/sh
echo "wine64 $WINEPREFIX $*" >>"$FAKE_WINE_LOG"
printf '%s\n' "${TEST_PREMATURE_EXIT_FILE:-}" >"$FAKE_WINE_LOG.named"
if [ -n "${TEST_PREMATURE_EXIT_FILE:-}" ]; then
  file=$(printf '%s' "$TEST_PREMATURE_EXIT_FILE" | sed 's|^Z:||; s|\\|/|g')
  touch "$file"
  [ "$2" = early ] || rm -f "$file"
fi
exit "$3"
STUB
export DORVANE_BUILD_ROOT=$scratch/build DORVANE_WINEPREFIX=$scratch/prefix
mkdir -p "$DORVANE_WINEPREFIX"
touch "$DORVANE_WINEPREFIX/.dorvane-prefix"
stat -L -c '%s %Y' "$DORVANE_WINE_DIR/wine64" >"$DORVANE_WINEPREFIX/.dorvane-ready"
running=$scratch/tests.running

# Each case: how the program ends, its exit code, the code wine-run.sh must end with.
for c in "whole 0 0" "whole 4 4" "early 0 1" "early 5 5"; do
  read -r how code expected <<<"$c"
  out=$(TEST_PREMATURE_EXIT_FILE=$running bash "$scripts/wine-run.sh" "$scratch/tests.exe" "$how" "$code" 2>&1)
  expect_eq "$how, code $code: exit code" "$?" "$expected"
  expect_eq "$how, code $code: the path the program was given" "$(cat "$FAKE_WINE_LOG.named")" \
    "Z:${running//\//\\}"
  [ ! -e "$running" ] || fail "$how, code $code: the file stayed for the next run"
  if [ "$how" = early ]; then
    [[ $out == *"ended before all its tests had run"* ]] || fail "$how, code $code: not said: [$out]"
  else
    expect_eq "$how, code $code: nothing said" "$out" ""
  fi
done

# Without the variable, nothing of it: the program gets none.
bash "$scripts/wine-run.sh" "$scratch/tests.exe" whole 0 >/dev/null 2>&1
expect_eq "no file named: exit code" "$?" 0
expect_eq "no file named: the program was given none" "$(cat "$FAKE_WINE_LOG.named")" ""
