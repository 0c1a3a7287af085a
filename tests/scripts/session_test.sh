#!/usr/bin/env bash
# The scripts' display and Wine prefix: runs started at the same moment get displays of their
# own that answer at once; a run's end stops its own Xvfb and its own prefix's wineserver and
# removes its prefix copy, and leaves alone an X server and a prefix it did not start.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
export DORVANE_BUILD_ROOT=$scratch/build
fake_wine

# An X server of someone else's, already running.
mkfifo "$scratch/other.fd"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$scratch/other.fd" >/dev/null 2>&1 &
other_pid=$!
at_exit_hooks+=('kill $other_pid 2>/dev/null; wait $other_pid 2>/dev/null')
read -r -t 60 other <"$scratch/other.fd"
[[ $other =~ ^[0-9]+$ ]] || { fail "the outside Xvfb did not start"; exit 1; }

# Three runs at once, each in a shell of its own: each reports its display and Xvfb, whether
# that display answered, and, after its end, whether its Xvfb is gone.
runs=()
for run in 1 2 3; do
  (
    source "$scripts/common.sh"
    session_display || exit 1
    answered=no
    xdpyinfo >/dev/null 2>&1 && answered=yes
    pid=$session_xvfb_pid
    session_end
    gone=no
    kill -0 "$pid" 2>/dev/null || gone=yes
    echo "$DISPLAY $answered $gone"
  ) >"$scratch/run$run" 2>&1 &
  runs+=($!)
done
wait "${runs[@]}"
displays=()
for run in 1 2 3; do
  read -r display answered gone <"$scratch/run$run"
  expect_eq "run $run: its display answered ($(cat "$scratch/run$run"))" "$answered" yes
  expect_eq "run $run: its Xvfb is gone after its end" "$gone" yes
  [ "$display" != ":$other" ] || fail "run $run took the outside server's display"
  displays+=("$display")
done
expect_eq "three runs, three displays" "$(printf '%s\n' "${displays[@]}" | sort -u | wc -l)" 3
DISPLAY=:$other xdpyinfo >/dev/null 2>&1 || fail "the outside X server was stopped"
kill -0 "$other_pid" 2>/dev/null || fail "the outside Xvfb is gone"

# The prefix: a run works in a copy of the template; its end stops that copy's wineserver only
# and removes the copy, never the template. Copies left by runs that were killed outright go
# when their maker is gone; a live run's copy and a folder that is not a run's copy stay.
runs_dir=$DORVANE_BUILD_ROOT/wine/runs
mkdir -p "$runs_dir/run.dead" "$runs_dir/run.live" "$runs_dir/run.other"
touch "$runs_dir/run.dead/.dorvane-prefix" "$runs_dir/run.live/.dorvane-prefix"
sh -c 'echo $$' >"$runs_dir/run.dead/.dorvane-run"
echo "$$" >"$runs_dir/run.live/.dorvane-run"
echo keep >"$runs_dir/run.other/file"
(

  source "$scripts/common.sh"
  session_wine || exit 1
  echo "$DORVANE_WINEPREFIX" >"$scratch/run-prefix"
  [ -f "$DORVANE_WINEPREFIX/.dorvane-ready" ] || echo "no ready copy" >>"$scratch/run-prefix"
  session_end
)
run_prefix=$(head -n 1 "$scratch/run-prefix")
template=$DORVANE_BUILD_ROOT/wine/template
expect_eq "the run's prefix was a ready copy" "$(sed -n 2p "$scratch/run-prefix")" ""
[[ $run_prefix == "$DORVANE_BUILD_ROOT/wine/runs/"* ]] || fail "the run's prefix is $run_prefix"
[ ! -e "$run_prefix" ] || fail "the run's prefix copy stayed"
[ -f "$template/.dorvane-ready" ] || fail "the template was removed"
grep -q "wineserver $run_prefix -k" "$FAKE_WINE_LOG" || fail "the run's wineserver was not stopped"
if grep "wineserver" "$FAKE_WINE_LOG" | grep -- " -k" | grep -qv "wineserver $run_prefix -k"; then
  fail "a wineserver other than the run's was stopped: $(grep -- ' -k' "$FAKE_WINE_LOG")"
fi
[ ! -e "$runs_dir/run.dead" ] || fail "a killed run's copy stayed"
[ -d "$runs_dir/run.live" ] || fail "a live run's copy was removed"
[ -f "$runs_dir/run.other/file" ] || fail "a folder that is not a run's copy was removed"
