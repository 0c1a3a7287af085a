#!/usr/bin/env bash
# wine-run-in-netns.sh runs the program in a network of its own: loopback alone, the system's
# names asked of the name server it starts on 127.0.0.1, which leaves every name under
# no-answer.test unanswered, says "no such name" to any other, and writes each question to the
# file the program is told; the display and the prefix's server are the run's own, started
# inside, and stopped with the copy of the prefix removed at the end; the machine's own
# resolv.conf is untouched; the program's exit code comes back. Listing tests needs no network,
# and where none can be made the program runs all the same, told why.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
if ! unshare --mount --net true 2>/dev/null; then
  echo "skipped: no network namespace can be made here (needs CAP_SYS_ADMIN)"
  exit 77
fi
fake_wine
# The program: what it sees of the network, then exit code 3. Every other call succeeds.
cat >"$DORVANE_WINE_DIR/wine64" <<'STUB'
#!/bin/bash
echo "wine64 $WINEPREFIX $*" >>"$FAKE_WINE_LOG"
case $1 in
  *program.exe) ;;
  *) exit 0 ;;
esac
out=$FAKE_WINE_LOG.program
{
  echo "links: $(ip -o link show | awk -F': ' '{print $2}' | tr '\n' ' ')"
  echo "log: ${DORVANE_NAME_SERVER_LOG:-none}"
  echo "unavailable: ${DORVANE_NETNS_UNAVAILABLE:-none}"
  echo "display: ${DISPLAY:-none}"
  [ -n "${DORVANE_NAME_SERVER_LOG:-}" ] || exit 3
  start=$(date +%s%N)
  getent hosts other.example >/dev/null
  echo "other name: $? after $((($(date +%s%N) - start) / 1000000)) ms"
  timeout 3 getent hosts pass.no-answer.test >/dev/null
  echo "silent name: $?"
  echo "asked: $(awk '{print $1}' "$DORVANE_NAME_SERVER_LOG" | sort -u | tr '\n' ' ')"
} >"$out" 2>&1
exit 3
STUB
export DORVANE_BUILD_ROOT=$scratch/build
unset DORVANE_WINEPREFIX DORVANE_NAME_SERVER_LOG DORVANE_NETNS_UNAVAILABLE
# The template the run's copy is made from, and the prefix wine-run.sh uses outside a run.
for made in template prefix; do
  mkdir -p "$DORVANE_BUILD_ROOT/wine/$made"
  touch "$DORVANE_BUILD_ROOT/wine/$made/.dorvane-prefix"
  # Made by this Wine: a prefix of another is made again (wine-prefix.sh).
  stat -L -c '%s %Y' "$DORVANE_WINE_DIR/wine64" >"$DORVANE_BUILD_ROOT/wine/$made/.dorvane-ready"
done
resolv_before=$(cat /etc/resolv.conf 2>&1)
display_before=${DISPLAY:-}

bash "$scripts/wine-run-in-netns.sh" "$scratch/program.exe" --arg >"$scratch/out" 2>&1
expect_eq "the program's exit code" "$?" 3
seen=$(cat "$FAKE_WINE_LOG.program" 2>/dev/null)
expect_eq "the network's links" "$(sed -n 's/^links: //p' <<<"$seen")" "lo "
log=$(sed -n 's/^log: //p' <<<"$seen")
[[ $log == /* ]] || fail "the program was not told the question log: [$log] $(cat "$scratch/out")"
expect_eq "another name is answered: no such name" \
  "$(sed -n 's/^other name: \([0-9]*\) after.*/\1/p' <<<"$seen")" 2
ms=$(sed -n 's/^other name: [0-9]* after \([0-9]*\) ms/\1/p' <<<"$seen")
[ "${ms:-99999}" -lt 2000 ] || fail "another name took ${ms:-?} ms"
expect_eq "a name under no-answer.test is still unanswered after 3 s (timeout's code)" \
  "$(sed -n 's/^silent name: //p' <<<"$seen")" 124
expect_eq "the questions logged" "$(sed -n 's/^asked: //p' <<<"$seen")" \
  "other.example pass.no-answer.test "
display=$(sed -n 's/^display: //p' <<<"$seen")
if ! [[ $display =~ ^:[0-9]+$ ]] || [ "$display" = "$display_before" ]; then
  fail "the program's display [$display] is not one of the run's own"
fi
expect_eq "the machine's resolv.conf" "$(cat /etc/resolv.conf 2>&1)" "$resolv_before"

ran=$(grep " $scratch/program.exe --arg\$" "$FAKE_WINE_LOG" | awk '{print $2}')
[[ $ran == "$DORVANE_BUILD_ROOT/wine/runs/run."* ]] || fail "the program ran in [$ran]"
expect_eq "what ran in the copy, in order" \
  "$(grep -F " $ran " "$FAKE_WINE_LOG" | sed "s|$ran|COPY|" | grep -v ' -w ')" \
  "wineserver COPY -p (present)
wine64 COPY rundll32.exe user32.dll,GetDesktopWindow
wine64 COPY $scratch/program.exe --arg
wineserver COPY -k (present)"
stopped=$(grep '^wineserver ' "$FAKE_WINE_LOG" | awk '{print $2}' | sort -u)
expect_eq "only the copy's wineserver was started and stopped" "$stopped" "$ran"
expect_eq "no copy is left" "$(find "$DORVANE_BUILD_ROOT/wine/runs" -mindepth 1 -maxdepth 1)" ""
[ ! -e "$log" ] || fail "the question log $log was left behind"

# Listing the tests: straight to the program, in no network of its own.
: >"$FAKE_WINE_LOG"
rm -f "$FAKE_WINE_LOG.program"
bash "$scripts/wine-run-in-netns.sh" "$scratch/program.exe" --gtest_list_tests >/dev/null 2>&1
expect_eq "listing: exit code" "$?" 3
expect_eq "listing: no question log" "$(sed -n 's/^log: //p' "$FAKE_WINE_LOG.program")" none
expect_eq "listing: no server started" "$(grep -c '^wineserver .* -p' "$FAKE_WINE_LOG")" 0

# Where no namespace can be made (no CAP_SYS_ADMIN), the program still runs, and is told why.
if command -v setpriv >/dev/null; then
  : >"$FAKE_WINE_LOG"
  rm -f "$FAKE_WINE_LOG.program"
  setpriv --bounding-set=-sys_admin --inh-caps=-sys_admin \
    bash "$scripts/wine-run-in-netns.sh" "$scratch/program.exe" >/dev/null 2>&1
  expect_eq "refused: exit code" "$?" 3
  seen=$(cat "$FAKE_WINE_LOG.program" 2>/dev/null)
  expect_eq "refused: no question log" "$(sed -n 's/^log: //p' <<<"$seen")" none
  why=$(sed -n 's/^unavailable: //p' <<<"$seen")
  [[ $why == "no network namespace can be made here"*"Operation not permitted"* ]] ||
    fail "refused: the program was told [$why]"
else
  echo "not checked: a refused namespace (no setpriv here to drop CAP_SYS_ADMIN)"
fi
