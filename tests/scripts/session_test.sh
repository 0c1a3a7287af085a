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

# The prefix: a run works in a copy of the template, copied while it holds the template's lock;
# its end stops that copy's wineserver only and removes the copy, never the template. A run is
# alive while the lock on its .dorvane-run is held, whatever process id the file names:
#   dead     its lock is free, though the id it names is a live process (an id used again);
#            its wineserver is stopped while the copy is still there, then the copy goes
#   live     its lock is held, though the id it names is gone; it stays
#   other    no marks: not a run's copy; it stays
runs_dir=$DORVANE_BUILD_ROOT/wine/runs
mkdir -p "$runs_dir/run.dead" "$runs_dir/run.live" "$runs_dir/run.other"
touch "$runs_dir/run.dead/.dorvane-prefix" "$runs_dir/run.live/.dorvane-prefix"
echo "$$" >"$runs_dir/run.dead/.dorvane-run"
sh -c 'echo $$' >"$runs_dir/run.live/.dorvane-run"
echo keep >"$runs_dir/run.other/file"
mkfifo "$scratch/live.fd"
# One process takes the lock and keeps it, so ending it by its id frees the lock.
(exec 8>>"$runs_dir/run.live/.dorvane-run" && flock -x 8 && echo held && exec sleep 600) \
  >"$scratch/live.fd" 2>/dev/null &
live_holder=$!
at_exit_hooks+=('kill $live_holder 2>/dev/null; wait $live_holder 2>/dev/null')
read -r held <"$scratch/live.fd"
expect_eq "the live run's lock is held" "$held" held

# A stand-in tar on the path notes whether the template's lock was held while it copied.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/tar" <<STUB
#!/bin/sh
for arg; do
  [ "\$arg" = "$DORVANE_BUILD_ROOT/wine/template" ] || continue
  if flock -n -x "$DORVANE_BUILD_ROOT/wine/template/.dorvane-prefix" true; then
    echo free >>"$scratch/cp.log"
  else
    echo held >>"$scratch/cp.log"
  fi
done
exec /bin/tar "\$@"
STUB
chmod +x "$scratch/bin/tar"
(
  PATH=$scratch/bin:$PATH
  source "$scripts/common.sh"
  session_wine || exit 1
  echo "$DORVANE_WINEPREFIX" >"$scratch/run-prefix"
  [ -f "$DORVANE_WINEPREFIX/.dorvane-ready" ] || echo "no ready copy" >>"$scratch/run-prefix"
  session_end
)
run_prefix=$(head -n 1 "$scratch/run-prefix")
template=$DORVANE_BUILD_ROOT/wine/template
expect_eq "the run's prefix was a ready copy" "$(sed -n 2p "$scratch/run-prefix")" ""
expect_eq "the template's lock while it was copied" "$(cat "$scratch/cp.log" 2>&1)" held
[[ $run_prefix == "$DORVANE_BUILD_ROOT/wine/runs/"* ]] || fail "the run's prefix is $run_prefix"
[ ! -e "$run_prefix" ] || fail "the run's prefix copy stayed"
[ -f "$template/.dorvane-ready" ] || fail "the template was removed"
grep -q "wineserver $run_prefix -k" "$FAKE_WINE_LOG" || fail "the run's wineserver was not stopped"
grep -q "wineserver $runs_dir/run.dead -k (present)" "$FAKE_WINE_LOG" ||
  fail "the dead run's wineserver was not stopped before its copy went: $(cat "$FAKE_WINE_LOG")"
if grep "wineserver" "$FAKE_WINE_LOG" | grep -- " -k" |
  grep -v -e "wineserver $run_prefix -k" -e "wineserver $runs_dir/run.dead -k" | grep -q .; then
  fail "a wineserver other than the run's and the dead run's was stopped: $(grep -- ' -k' "$FAKE_WINE_LOG")"
fi
[ ! -e "$runs_dir/run.dead" ] || fail "a dead run's copy stayed"
[ -d "$runs_dir/run.live" ] || fail "a live run's copy was removed"
[ -f "$runs_dir/run.other/file" ] || fail "a folder that is not a run's copy was removed"

# A run killed outright: its lock goes with it, though the programs it started live on, and
# the next run's sweep removes its copy.
mkfifo "$scratch/killed.fd"
(
  source "$scripts/common.sh"
  session_wine || exit 1
  echo "$DORVANE_WINEPREFIX"
  # A program of the run's that outlives it, holding every descriptor the run had.
  sleep 600 &
  echo "$!"
  wait
) >"$scratch/killed.fd" 2>/dev/null &
killed=$!
{ read -r killed_prefix && read -r orphan; } <"$scratch/killed.fd"
at_exit_hooks+=('kill $orphan 2>/dev/null')
[ -f "$killed_prefix/.dorvane-run" ] || fail "the killed run made no copy: [$killed_prefix]"
flock -n "$killed_prefix/.dorvane-run" true && fail "a running run's lock is free"
kill -9 "$killed"
wait "$killed" 2>/dev/null
for _ in $(seq 100); do
  flock -w 0.1 "$killed_prefix/.dorvane-run" true && break
done
flock -n "$killed_prefix/.dorvane-run" true || fail "a killed run's lock is still held"
kill -0 "$orphan" 2>/dev/null || fail "the killed run's program did not outlive it"
(
  source "$scripts/common.sh"
  session_wine || exit 1
  session_end
)
[ ! -e "$killed_prefix" ] || fail "a killed run's copy stayed"
