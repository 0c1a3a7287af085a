# Sourced, not run: what test.sh, e2e.sh, bench.sh and run.sh share.
#
#   DORVANE_BUILD_ROOT   made absolute and exported, so every script and ctest's emulator see the
#                        same trees (default: build/ in the repository)
#   session_display      starts an Xvfb of this run's own on a display the server picks itself
#                        (-displayfd), and returns once it answers; sets DISPLAY
#   session_wine         copies the ready-made template prefix into a prefix of this run's own,
#                        starts its desktop; sets DORVANE_WINEPREFIX
#   session_end          stops the wineserver of this run's prefix, removes that prefix, stops
#                        this run's Xvfb: only what this run started (the EXIT trap calls it)
#   run_tree NAME DIR [ctest arguments...]
#                        runs one ctest tree and adds its results to the tally
#   closing_line         "N passed, N failed, N skipped, N not run"
#   closing_line_at_exit at any end: stop what this run started, print the closing line
#   step_failed MESSAGE  a step that failed before its tests: one failure, and the end
#
# A run's own display and prefix mean two runs at once never share an X server or a wineserver,
# so one run's `wineserver -k` cannot end another's programs.

dorvane_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case ${DORVANE_BUILD_ROOT:-} in
  "") DORVANE_BUILD_ROOT=$dorvane_root/build ;;
  /*) ;;
  *) DORVANE_BUILD_ROOT=$PWD/$DORVANE_BUILD_ROOT ;;
esac
export DORVANE_BUILD_ROOT
dorvane_wine_dir=${DORVANE_WINE_DIR:-/usr/lib/wine}

session_xvfb_pid=""
session_prefix=""

session_display() {
  if ! command -v Xvfb >/dev/null; then
    echo "${0##*/}: Xvfb is not installed; scripts/setup.sh installs it" >&2
    return 1
  fi
  local dir number=""
  dir=$(mktemp -d)
  mkfifo "$dir/displayfd"
  # The server takes the first display whose lock it can create itself, so no other run can
  # take the same number between a check and the start, and it writes the number only once it
  # accepts connections.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/displayfd" >/dev/null 2>"$dir/log" &
  session_xvfb_pid=$!
  read -r -t 60 number <"$dir/displayfd" || true
  if ! [[ $number =~ ^[0-9]+$ ]] || ! DISPLAY=:$number xdpyinfo >/dev/null 2>&1; then
    echo "${0##*/}: Xvfb did not start: $(tail -n 3 "$dir/log" | tr '\n' ' ')" >&2
    rm -rf "$dir"
    return 1
  fi
  rm -rf "$dir"
  export DISPLAY=:$number
}

session_wine() {
  local template=$DORVANE_BUILD_ROOT/wine/template
  bash "$dorvane_root/scripts/wine-prefix.sh" "$template" || return 1
  mkdir -p "$DORVANE_BUILD_ROOT/wine/runs" || return 1
  # A run that was killed outright left its copy behind. A run is alive exactly while the lock
  # on its .dorvane-run is held (a process id says nothing once the number is used again, and
  # a killed run's programs may still be running in its copy): a copy whose lock is free
  # belongs to a dead run, whose wineserver is stopped before the copy goes. A copy without
  # both marks is not one of ours and stays.
  local old
  for old in "$DORVANE_BUILD_ROOT"/wine/runs/run.*; do
    [ -f "$old/.dorvane-prefix" ] && [ -s "$old/.dorvane-run" ] || continue
    flock -n "$old/.dorvane-run" true || continue
    WINEPREFIX=$old "$dorvane_wine_dir/wineserver" -k >/dev/null 2>&1 || true
    WINEPREFIX=$old "$dorvane_wine_dir/wineserver" -w >/dev/null 2>&1 || true
    rm -rf "$old"
  done
  session_prefix=$(mktemp -d "$DORVANE_BUILD_ROOT/wine/runs/run.XXXXXX") || return 1
  session_hold_run_lock "$session_prefix/.dorvane-run" || return 1
  # A shared hold on the template's lock: wine-prefix.sh remakes it only under the exclusive
  # one, so the copy never sees a template half made.
  flock -s "$template/.dorvane-prefix" bash -c \
    'source "$3" && [ -f "$1/.dorvane-ready" ] && prefix_clone "$1" "$2"' \
    bash "$template" "$session_prefix" "$dorvane_root/scripts/prefix-copy.sh" || return 1
  export DORVANE_WINEPREFIX=$session_prefix
  # The prefix's server, services and desktop start here, away from ctest's output pipes and
  # outside every measurement: whichever test started them would otherwise be held open by
  # them until the whole run ends. The server stays until session_end stops it: by itself it
  # would end a few seconds after the last program, take the desktop with it, and the next
  # test's program would start them again inside its own driver's job.
  WINEPREFIX=$session_prefix "$dorvane_wine_dir/wineserver" -p </dev/null >/dev/null 2>&1 ||
    return 1
  # Wine closes a desktop a second after its last program ends, and a program starting just then
  # finds none: where the x86-64 tree has built it, a program of ours keeps a hidden window on
  # the desktop until the server stops.
  local keeper=$DORVANE_BUILD_ROOT/win64/tests/win/desktop_keeper.exe fifo answer=""
  if [ -f "$keeper" ]; then
    fifo=$(mktemp -u) && mkfifo "$fifo" || return 1
    bash "$dorvane_root/scripts/wine-run.sh" "$keeper" >"$fifo" 2>/dev/null </dev/null &
    read -r -t 120 answer <"$fifo"
    rm -f "$fifo"
    # The C runtime ends a line with CR LF.
    [ "${answer%$'\r'}" = ready ] || { echo "${0##*/}: the desktop keeper did not start" >&2 && return 1; }
    return 0
  fi
  bash "$dorvane_root/scripts/wine-run.sh" rundll32.exe user32.dll,GetDesktopWindow \
    >/dev/null 2>&1 </dev/null
}

# Holds the lock on FILE for as long as this shell lives, in a process of its own: a lock on a
# descriptor of this shell would pass to every program it starts, and a wineserver left behind
# by a killed run would keep that run "alive". The holder writes this shell's id into FILE once
# it holds the lock, and returns only then.
session_lock_pid=""
session_hold_run_lock() {
  local file=$1 fifo answer="" shell=$BASHPID
  fifo=$(mktemp -u) && mkfifo "$fifo" || return 1
  # One process opens, locks and keeps the descriptor: ending it by its id frees the lock.
  (
    exec 8>>"$file" && flock -x 8 && echo "$shell" >"$file" && echo held &&
      exec tail --pid="$shell" -f /dev/null >/dev/null
  ) >"$fifo" 2>/dev/null </dev/null &
  session_lock_pid=$!
  read -r -t 60 answer <"$fifo"
  rm -f "$fifo"
  [ "$answer" = held ]
}

session_end() {
  if [ -n "$session_prefix" ]; then
    WINEPREFIX=$session_prefix "$dorvane_wine_dir/wineserver" -k >/dev/null 2>&1 || true
    WINEPREFIX=$session_prefix "$dorvane_wine_dir/wineserver" -w >/dev/null 2>&1 || true
    # Made by session_wine from the template, which carries the marker.
    if [ -f "$session_prefix/.dorvane-prefix" ]; then rm -rf "$session_prefix"; fi
    session_prefix=""
  fi
  if [ -n "$session_lock_pid" ]; then
    kill "$session_lock_pid" 2>/dev/null || true
    wait "$session_lock_pid" 2>/dev/null || true
    session_lock_pid=""
  fi
  if [ -n "$session_xvfb_pid" ]; then
    kill "$session_xvfb_pid" 2>/dev/null || true
    wait "$session_xvfb_pid" 2>/dev/null || true
    session_xvfb_pid=""
  fi
}

# The tally. A step that fails before any test runs counts as one failure.
passed=0
failed=0
skipped=0
not_run=0
logs_dir=$DORVANE_BUILD_ROOT/logs

# The skips a run may have (tests/expected_skips.txt) and the kinds of this machine they are
# judged by; with no list (the scripts' own checks), every skip counts as one.
skip_list=""
machine_kinds=""
# expect_skips: from here on, a skip not on the list is a failure.
expect_skips() {
  local dir
  skip_list=$dorvane_root/tests/expected_skips.txt
  machine_kinds=$(bash "$dorvane_root/scripts/setup.sh" --i686-kind 2>/dev/null) || machine_kinds=""
  # Whether chattr +i can be used where the tests' folders are: they live under the build root.
  mkdir -p "$DORVANE_BUILD_ROOT" 2>/dev/null
  if dir=$(mktemp -d "$DORVANE_BUILD_ROOT/chattr-probe.XXXXXX" 2>/dev/null); then
    if chattr +i "$dir" 2>/dev/null; then
      chattr -i "$dir"
    else
      machine_kinds+=,no-chattr
    fi
    rmdir "$dir" 2>/dev/null
  fi
}

# both_trees DIR TREE...: makes DIR a ctest folder that holds every TREE's tests, so one ctest
# runs them all and schedules them together.
both_trees() {
  local dir=$1 tree
  shift
  mkdir -p "$dir" || return 1
  for tree; do echo "subdirs(\"$tree\")"; done >"$dir/CTestTestfile.cmake"
}

# check_tree DIR: every test in DIR has a time-out (the native tree's own check, run on DIR); one
# failure when not.
check_tree() {
  mkdir -p "$logs_dir"
  if ! DORVANE_TEST_TREE=$1 bash "$dorvane_root/tests/scripts/timeouts_test.sh" >"$logs_dir/check-tree.txt" 2>&1; then
    sed "s/^/${0##*\/}: $(basename "$1"): /" "$logs_dir/check-tree.txt"
    failed=$((failed + 1))
  fi
}

# Runs ctest in DIR and adds what it reports; NAME names the log and the JUnit file. A ctest that
# fails without reporting a failed test (a discovery error, a crash), a tree that runs no test
# and results that cannot be read each count as one failure.
run_tree() {
  local name=$1 dir=$2 counts rc p f s n
  shift 2
  mkdir -p "$logs_dir"
  rm -f "$logs_dir/$name.xml"
  ctest --test-dir "$dir" --output-on-failure --output-junit "$logs_dir/$name.xml" \
    --test-output-size-passed 1000000 "$@" 2>&1 | tee "$logs_dir/$name.txt"
  rc=${PIPESTATUS[0]}
  p=0 f=0 s=0 n=0
  if [ ! -f "$logs_dir/$name.xml" ]; then
    [ "$rc" -ne 0 ] || { echo "${0##*/}: ctest in $dir wrote no results file" && f=1; }
  elif counts=$(python3 "$dorvane_root/scripts/tally.py" ${skip_list:+--expected "$skip_list"} \
    ${skip_list:+--machine "$machine_kinds"} "$logs_dir/$name.xml" 2>"$logs_dir/$name.tally"); then
    # The skips that are not on the list, each named.
    sed "s/^/${0##*\/}: /" "$logs_dir/$name.tally"
    read -r p f s n <<<"$counts"
    # ctest ends with code 0 when a tree holds no test (or a filter matched none): a run that
    # proved nothing is not a pass.
    if [ $((p + f + s + n)) -eq 0 ]; then
      echo "${0##*/}: ctest in $dir ran no test"
      f=1
    fi
  else
    echo "${0##*/}: the results of ctest in $dir cannot be read: $(tail -n 1 "$logs_dir/$name.tally")"
    f=1
  fi
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then
    echo "${0##*/}: ctest in $dir ended with code $rc and reported no failed test"
    f=1
  fi
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s)) not_run=$((not_run + n))
}

# Runs the set-up. Where it reports that 32-bit programs cannot start here (code 3), the i686
# side is not run, and is counted as such (i686_side=no); any other failure is the caller's.
i686_side=yes
session_setup() {
  local rc=0
  # DORVANE_SETUP: a stand-in for the checks of these scripts, which must not set up the machine.
  bash "${DORVANE_SETUP:-$dorvane_root/scripts/setup.sh}" || rc=$?
  case $rc in
    0) ;;
    3) i686_side=no ;;
    *) return 1 ;;
  esac
}

# Counts the i686 tests ctest would run in DIR with these arguments as not run, and says why. A
# ctest that cannot list them counts as one failure: their number is unknown, not 0.
i686_not_run=0
count_not_run() {
  local dir=$1 listing n
  shift
  if ! listing=$(ctest --test-dir "$dir" -N "$@" 2>&1) ||
    ! n=$(sed -n 's/^Total Tests: \([0-9]\+\)$/\1/p' <<<"$listing") || [ -z "$n" ]; then
    echo "${0##*/}: the i686 tests in $dir cannot be listed: $(tail -n 1 <<<"$listing")"
    failed=$((failed + 1))
    return
  fi
  echo "${0##*/}: $n i686 tests in $dir not run: 32-bit programs cannot start on this machine"
  not_run=$((not_run + n))
  i686_not_run=$((i686_not_run + n))
}

closing_line() {
  echo "$passed passed, $failed failed, $skipped skipped, $not_run not run"
}

# For the scripts that end with the closing line (test.sh, e2e.sh): `closing_line_at_exit` makes
# whatever ends the script stop its own display and prefix and print the line, and a run ended
# by anything but its last line (a signal, a failed step) counts as failed.
#
# A test not run leaves the product untested where it was to be tested: the run fails. Only on a
# machine that cannot run the i686 side at all, DORVANE_ALLOW_NO_I686=1 lets the i686 tests go
# unrun (a developer's machine; CI never sets it). A test left out by any other cause, a
# disabled one included, still fails the run.
finish() {
  local rc=$? left=$not_run
  session_end
  if [ "$rc" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  [ "${DORVANE_ALLOW_NO_I686:-}" != 1 ] || left=$((left - i686_not_run))
  if [ "$left" -gt 0 ]; then
    echo "${0##*/}: $left tests not run: a run that leaves tests out does not pass" \
      "(DORVANE_ALLOW_NO_I686=1 excuses the i686 tests on a machine that cannot start them)"
    failed=$((failed + 1))
  fi
  closing_line
  [ "$failed" -eq 0 ] || exit 1
}

closing_line_at_exit() {
  trap finish EXIT
  trap 'exit 130' INT TERM
}

# A step that fails before its tests run: one failure, and the script ends.
step_failed() {
  echo "${0##*/}: $*" >&2
  failed=$((failed + 1))
  exit 1
}
