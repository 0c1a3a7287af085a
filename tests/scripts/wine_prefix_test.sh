#!/usr/bin/env bash
# wine-prefix.sh removes nothing it did not make: a folder that holds anything and lacks its mark
# is refused with a message and left exactly as it was; its own half-made prefix is made again.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
fake_wine

# Each case: how the folder is before, whether the script must refuse it.
#   user      a folder of someone else's, with files in it
#   file      a plain file where the prefix would go
#   ready     a prefix this script finished earlier
#   older     a prefix this script finished earlier with another Wine: made again
#   empty     an empty folder
#   half      a making of this script's that was cut short, with a leftover
#   missing   no folder yet
for case in user file ready older empty half missing; do
  prefix=$scratch/$case/prefix
  mkdir -p "$scratch/$case"
  case $case in
    user) mkdir -p "$prefix/drive_c" && echo keep >"$prefix/user.reg" && echo keep >"$prefix/drive_c/x" ;;
    file) echo keep >"$prefix" ;;
    ready) mkdir -p "$prefix" && touch "$prefix/.dorvane-prefix" &&
      stat -L -c '%s %Y' "$DORVANE_WINE_DIR/wine64" >"$prefix/.dorvane-ready" &&
      echo keep >"$prefix/user.reg" ;;
    older) mkdir -p "$prefix" && touch "$prefix/.dorvane-prefix" &&
      echo "1 1" >"$prefix/.dorvane-ready" && echo old >"$prefix/leftover" ;;
    empty) mkdir -p "$prefix" ;;
    half) mkdir -p "$prefix/drive_c" && touch "$prefix/.dorvane-prefix" && echo old >"$prefix/leftover" ;;
    missing) ;;
  esac
  before=$(cd "$scratch/$case" && find . -print0 | sort -z | xargs -0 ls -ld --time-style=+ 2>&1; cat "$prefix"/user.reg "$prefix" 2>/dev/null)
  : >"$FAKE_WINE_LOG"
  message=$(bash "$scripts/wine-prefix.sh" "$prefix" 2>&1)
  rc=$?
  after=$(cd "$scratch/$case" && find . -print0 | sort -z | xargs -0 ls -ld --time-style=+ 2>&1; cat "$prefix"/user.reg "$prefix" 2>/dev/null)
  case $case in
    user | file)
      expect_eq "$case: exit code is an error" "$((rc != 0))" 1
      [[ $message == *"refusing"* ]] || fail "$case: no clear message: [$message]"
      expect_eq "$case: the folder is untouched" "$after" "$before"
      expect_eq "$case: Wine was not started" "$(cat "$FAKE_WINE_LOG")" ""
      ;;
    ready)
      expect_eq "$case: exit code" "$rc" 0
      expect_eq "$case: the folder is untouched" "$after" "$before"
      expect_eq "$case: Wine was not started" "$(cat "$FAKE_WINE_LOG")" ""
      ;;
    empty | half | missing | older)
      expect_eq "$case: exit code ($message)" "$rc" 0
      [ -f "$prefix/.dorvane-ready" ] || fail "$case: no ready mark"
      [ -f "$prefix/system.reg" ] || fail "$case: wineboot did not run in it"
      [ ! -e "$prefix/leftover" ] || fail "$case: the half-made prefix's leftover stayed"
      grep -q "wine64 $prefix wineboot" "$FAKE_WINE_LOG" || fail "$case: no wineboot in $prefix"
      ;;
  esac
done
