#!/usr/bin/env bash
# Runs one Windows program as wine-run.sh does, in a network of its own: only loopback exists,
# and names go to a name server on 127.0.0.1 (silent-name-server.py) that never answers the
# names under no-answer.test and says "no such name" to any other. So a test can make the
# program wait on a name as it does on a broken network, and nothing it asks leaves the machine.
# A program cannot be moved into a network alone: the whole Wine session (an Xvfb, a copy of the
# prefix with its wineserver and desktop, the program) starts inside the network, and ends with
# this script.
# Usage: wine-run-in-netns.sh PROGRAM [ARGUMENTS...]   (ctest's emulator for such tests)
# The program gets DORVANE_NAME_SERVER_LOG, the file that holds every question the name server
# was asked ("NAME TYPE" lines). Where no network namespace can be made (no CAP_SYS_ADMIN), the
# program runs as wine-run.sh runs it, with DORVANE_NETNS_UNAVAILABLE saying why, and skips the
# tests that need the network.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Listing the tests starts no program and asks no name.
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$here/wine-run.sh" "$@"
done

if [ -z "${DORVANE_NETNS_INSIDE:-}" ]; then
  if ! why=$(unshare --mount --net true 2>&1); then
    DORVANE_NETNS_UNAVAILABLE="no network namespace can be made here (unshare --mount --net:" \
    DORVANE_NETNS_UNAVAILABLE+=" ${why:-refused}), so no name server can be put on its loopback"
    export DORVANE_NETNS_UNAVAILABLE
    exec "$here/wine-run.sh" "$@"
  fi
  # Mounts made inside stay inside (private propagation), so /etc/resolv.conf outside is untouched.
  DORVANE_NETNS_INSIDE=1 exec unshare --mount --net --propagation private bash "$0" "$@"
fi
unset DORVANE_NETNS_INSIDE

source "$here/common.sh"
ip link set lo up

dir=$(mktemp -d)
name_server_pid=""
stop() {
  session_end
  if [ -n "$name_server_pid" ]; then
    kill "$name_server_pid" 2>/dev/null || true
    wait "$name_server_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap stop EXIT

mkfifo "$dir/ready"
python3 "$here/silent-name-server.py" 127.0.0.1 53 no-answer.test "$dir/questions" \
  >"$dir/ready" 2>"$dir/name-server.log" </dev/null &
name_server_pid=$!
answer=""
read -r -t 30 answer <"$dir/ready" || true
if [ "$answer" != ready ]; then
  echo "wine-run-in-netns.sh: the name server did not start: $(tail -n 3 "$dir/name-server.log")" >&2
  exit 1
fi
touch "$dir/questions"

# The system's name lookups go to that server alone: the resolver's configuration, and a hosts
# line in the switch that reads files and DNS only (no caching daemon or resolver service, whose
# sockets outside this network would ask a real name server).
printf 'nameserver 127.0.0.1\n' >"$dir/resolv.conf"
printf 'hosts: files dns\n' >"$dir/nsswitch.conf"
mount --bind "$dir/resolv.conf" /etc/resolv.conf
mount --bind "$dir/nsswitch.conf" /etc/nsswitch.conf
for daemon in /run/nscd /var/run/nscd /run/systemd/resolve; do
  if [ -d "$daemon" ] && [ ! -L "$daemon" ]; then mount -t tmpfs none "$daemon"; fi
done

# Its own display and its own copy of the run's prefix, whose server and desktop start here,
# inside the network.
session_display
session_wine
export DORVANE_NAME_SERVER_LOG=$dir/questions
status=0
"$here/wine-run.sh" "$@" || status=$?
exit "$status"
