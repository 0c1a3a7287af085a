#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything the three builds and the
# tests need, and makes sure this machine can start 32-bit x86 programs. Safe to run again:
# when everything is there it returns in about a second and asks for no rights.
#
# It runs on people's own machines, so it changes only what it must and never undoes what it
# did not do: it adds packages, the zh_CN.UTF-8 locale, the i386 architecture, at most one apt
# source (bookworm-backports, only where none is configured) and one binfmt_misc handler of
# its own, named dorvane-i386. A handler made by anyone else is never changed or removed.
#
# Exit codes: 0 ready; 1 failed (with one line that says why); 3 ready except that 32-bit
# programs cannot be started here (binfmt_misc cannot be used, as in an unprivileged
# container): the x86-64 side can run, the i686 side cannot.
#
# Usage: setup.sh               set up what is missing
#        setup.sh --i686        only make sure that 32-bit programs start
#        setup.sh --check-i686  only check that they start; say what to do when they do not
#        setup.sh --i686-kind   print how they start: "qemu" through a handler, "i386" natively
#
# What it touches can be moved, so its checks can run it against a stand-in machine:
#   DORVANE_SETUP_ETC    the configuration folder (default /etc)
#   DORVANE_BINFMT_DIR   the binfmt_misc folder (default /proc/sys/fs/binfmt_misc)
#   DORVANE_PROBE_DIRS   folders to run the 32-bit probe in, first usable wins (default: the
#                        build root, then TMPDIR or /tmp, then /dev/shm)
# and apt-get, dpkg, dpkg-query, locale, locale-gen, mount, id and sudo are found on PATH.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
etc=${DORVANE_SETUP_ETC:-/etc}
binfmt=${DORVANE_BINFMT_DIR:-/proc/sys/fs/binfmt_misc}
read -r -a probe_dirs <<<"${DORVANE_PROBE_DIRS:-${DORVANE_BUILD_ROOT:-$root/build} ${TMPDIR:-/tmp} /dev/shm}"
handler=dorvane-i386
qemu=/usr/bin/qemu-i386
# qemu 9.1 refuses a MAP_FIXED_NOREPLACE range at once; 7.2 (bookworm's) answers with a mapping
# elsewhere, and Wine's 32-bit loader then takes minutes to reserve its address space.
qemu_least=1:9.1

say() { echo "setup: $*"; }
stop() {
  echo "setup: $*" >&2
  exit 1
}

packages=(
  cmake ninja-build g++ clang-format googletest libgtest-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-i686-dev mingw-w64-x86-64-dev
  wine wine64 xvfb xauth x11-utils xdotool imagemagick fonts-wqy-microhei fonts-wqy-zenhei fonts-arphic-uming fonts-wine
  locales faketime python3 unzip file binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 bsdextrautils
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }

# Runs a command as root: itself when it is root, else through sudo. Called only after
# `need_rights` has checked that one of the two is at hand.
sudo=""
as_root() { $sudo "$@"; }
need_rights() {
  if [ "$(id -u)" -eq 0 ]; then
    sudo=""
  elif command -v sudo >/dev/null 2>&1; then
    sudo=sudo
  else
    stop "$1 needs root, and this is not root and has no sudo: run scripts/setup.sh as root (or install sudo)"
  fi
}

# ---------------------------------------------------------------------------------------------
# 32-bit programs

# A 93-byte static i386 ELF whose only work is exit(0).
write_probe() {
  printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000T\200\004\0104\000\000\000\000\000\000\000\000\000\000\0004\000 \000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010]\000\000\000]\000\000\000\005\000\000\000\000\020\000\000\270\001\000\000\000\061\333\315\200' \
    >"$1"
  chmod +x "$1"
}
# Its first 20 bytes, which binfmt_misc handlers for i386 match.
probe_head=7f454c4601010100000000000000000002000300

# Whether a 32-bit program starts here, by whatever means (the kernel, or a handler): 0 yes,
# 1 no, 2 cannot tell. The probe runs in the first folder that lets a program of this machine
# run (a copy of `true` beside it), so a /tmp mounted noexec cannot pass for a kernel that runs
# no 32-bit code.
probe_i386() {
  local base dir rc
  for base in "${probe_dirs[@]}"; do
    mkdir -p "$base" 2>/dev/null || continue
    dir=$(mktemp -d "$base/dorvane-probe.XXXXXX" 2>/dev/null) || continue
    write_probe "$dir/i386"
    cp "$(type -P true)" "$dir/native" 2>/dev/null
    if ! "$dir/native" 2>/dev/null; then
      rm -rf "$dir"
      continue
    fi
    rc=0
    "$dir/i386" 2>/dev/null || rc=1
    rm -rf "$dir"
    return "$rc"
  done
  return 2
}

# Whether a handler entry (a file of the binfmt folder) is enabled and takes the probe: magic at
# offset 0 whose masked bytes equal the probe's.
handler_takes_i386() {
  local entry=$1 magic mask i m k p
  grep -qx enabled "$entry" 2>/dev/null || return 1
  grep -qx 'offset 0' "$entry" || return 1
  magic=$(sed -n 's/^magic //p' "$entry")
  mask=$(sed -n 's/^mask //p' "$entry")
  [ -n "$magic" ] && [ "${#magic}" -le "${#probe_head}" ] || return 1
  for ((i = 0; i < ${#magic}; i += 2)); do
    m=$((16#${magic:i:2}))
    k=255
    [ -z "$mask" ] || k=$((16#${mask:i:2}))
    p=$((16#${probe_head:i:2}))
    [ $((p & k)) -eq $((m & k)) ] || return 1
  done
}

# Enabled handlers that take 32-bit x86 programs, ours or anyone's.
i386_handlers() {
  local entry
  for entry in "$binfmt"/*; do
    case ${entry##*/} in register | status) continue ;; esac
    [ -f "$entry" ] && handler_takes_i386 "$entry" && echo "${entry##*/}"
  done
  return 0
}

ours_ready() {
  local entry=$binfmt/$handler
  [ -f "$entry" ] && grep -qx enabled "$entry" && grep -qx "interpreter $qemu" "$entry"
}

qemu_ready() {
  local v
  v=$(version_of qemu-user)
  [ -n "$v" ] && dpkg --compare-versions "$v" ge "$qemu_least" && [ -x "$qemu" ]
}

# Every source apt reads that is switched on, as "SUITE URI" lines: one-line sources
# (sources.list and *.list) without their comments, and deb822 stanzas (*.sources) that are
# not marked "Enabled: no". Files with other endings (".disabled", ".save") are not read by apt
# and are not read here either.
active_sources() {
  local file
  for file in "$etc/apt/sources.list" "$etc/apt/sources.list.d"/*.list; do
    [ -f "$file" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//g' "$file" |
      awk '$1 == "deb" && NF >= 3 { print $3, $2 }'
  done
  for file in "$etc/apt/sources.list.d"/*.sources; do
    [ -f "$file" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && tolower(enabled) != "no")
          for (i = 1; i <= ns; i++) for (j = 1; j <= nu; j++) print suites[i], uris[j]
        types = ""; enabled = "yes"; ns = 0; nu = 0
      }
      BEGIN { enabled = "yes" }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key)
        $1 = ""; sub(/^ +/, "")
        if (key == "types") types = $0
        else if (key == "enabled") enabled = $0
        else if (key == "suites") ns = split($0, suites, " ")
        else if (key == "uris") nu = split($0, uris, " ")
      }
      END { flush() }' "$file"
  done
}

# Installs qemu-user of at least 9.1. On bookworm it comes from bookworm-backports: that one
# package, its dependencies staying with the release.
install_qemu() {
  local codename target="qemu-user" sources mirror p
  codename=$(. "$etc/os-release" && echo "${VERSION_CODENAME:-}")
  if [ "$codename" = bookworm ]; then
    sources=$(active_sources)
    if ! awk '$1 == "bookworm-backports"' <<<"$sources" | grep -q .; then
      # The machine's own mirror, as its bookworm source names it.
      mirror=$(awk '$1 == "bookworm" { print $2; exit }' <<<"$sources")
      mirror=${mirror:-http://deb.debian.org/debian}
      say "adding bookworm-backports from $mirror (for a qemu that starts 32-bit Wine in seconds)"
      printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$mirror" | as_root tee "$etc/apt/sources.list.d/dorvane-bookworm-backports.sources" >/dev/null
    fi
    target="qemu-user/bookworm-backports"
  fi
  # qemu-user 9.1 and later holds the static emulators itself and replaces these two.
  for p in qemu-user-static qemu-user-binfmt; do
    if installed "$p"; then
      say "qemu-user ${target#*/} replaces the installed $p $(version_of "$p") (and the handlers it registered)"
    fi
  done
  say "installing $target: this kernel runs no 32-bit x86 code"
  as_root apt-get update -q
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "$target"
  qemu_ready || stop "qemu-user $(version_of qemu-user) is older than $qemu_least or lacks $qemu"
}

# The line that registers our handler. Flag F opens the interpreter once, at registration, so
# the handler also serves other mount namespaces; O and C pass the program's own file and
# credentials, as the kernel would for a native program.
handler_line() {
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf ':%s:M::%s:%s:%s:FOC' "$handler" "$magic" "$mask" "$qemu"
}

# Where binfmt_misc cannot be used, says so and ends with code 3.
no_binfmt() {
  echo "setup: $1: 32-bit programs cannot be started here; the i686 tests will not run" >&2
  exit 3
}

# Makes sure 32-bit x86 programs start. Handlers of others stay as they are: ours, registered
# after them, is the one the kernel asks first.
#
# A handler named qemu-i386 stays too: by its name and contents it cannot be told from the one
# Debian's qemu-user-binfmt registers, so it is not ours to remove. With ours in front it is
# not used; `echo -1 > /proc/sys/fs/binfmt_misc/qemu-i386` as root removes it for someone who
# knows it is theirs.
setup_i386() {
  local rc=0 handlers
  probe_i386 || rc=$?
  [ "$rc" -ne 2 ] || stop "no folder here lets a program run (tried ${probe_dirs[*]}); set DORVANE_PROBE_DIRS"
  handlers=$(i386_handlers)
  # Started with no handler taking it: the kernel runs 32-bit code itself.
  if [ "$rc" -eq 0 ] && [ -z "$handlers" ]; then return 0; fi
  # Started through our own handler and a qemu fast enough: nothing to do.
  if [ "$rc" -eq 0 ] && ours_ready && qemu_ready; then return 0; fi

  need_rights "starting 32-bit programs through qemu-user (a package and a binfmt_misc handler)"
  qemu_ready || install_qemu
  if [ ! -e "$binfmt/register" ]; then
    as_root mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
      no_binfmt "binfmt_misc is not mounted at $binfmt and cannot be mounted"
  fi
  # Ours only, and only when it is not what we need.
  if [ -e "$binfmt/$handler" ] && ! ours_ready; then
    echo -1 | as_root tee "$binfmt/$handler" >/dev/null || no_binfmt "our handler cannot be removed"
  fi
  if [ ! -e "$binfmt/$handler" ]; then
    say "registering $qemu for 32-bit x86 programs as binfmt_misc handler $handler"
    handler_line | as_root tee "$binfmt/register" >/dev/null 2>&1 ||
      no_binfmt "binfmt_misc refuses a new handler"
  fi
  rc=0
  probe_i386 || rc=$?
  [ "$rc" -eq 0 ] || stop "a 32-bit program still does not start through $binfmt/$handler"
}

case ${1:-} in
  --i686)
    setup_i386
    exit 0
    ;;
  --i686-kind)
    # The kind of machine for the list of expected skips: "qemu" where a handler runs 32-bit x86
    # programs (the kernel runs none itself), "i386" where the kernel runs them.
    if [ -n "$(i386_handlers)" ]; then echo qemu; else echo i386; fi
    exit 0
    ;;
  --check-i686)
    # For the scripts that start the i686 program: a registration made at set-up does not
    # outlive a reboot.
    rc=0
    probe_i386 || rc=$?
    [ "$rc" -ne 1 ] || stop "32-bit programs do not start here (after a reboot the binfmt_misc handler is gone): run scripts/setup.sh again, as root or with sudo"
    exit 0
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  need_rights "installing ${missing[*]}"
  say "installing ${missing[*]}"
  as_root apt-get update -q
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine takes its ANSI code page from the Unix locale: zh_CN.UTF-8 gives code page 936.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  need_rights "generating the zh_CN.UTF-8 locale"
  say "generating the zh_CN.UTF-8 locale"
  as_root sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' "$etc/locale.gen"
  grep -q '^zh_CN.UTF-8 UTF-8' "$etc/locale.gen" ||
    echo 'zh_CN.UTF-8 UTF-8' | as_root tee -a "$etc/locale.gen" >/dev/null
  as_root locale-gen >/dev/null
fi

# The product is a 32-bit Windows program and the tests run it under Wine's 32-bit loader. Where
# the kernel runs 32-bit x86 code itself, wine32 is enough; elsewhere qemu-user runs the loader.
i386_rc=0
(setup_i386) || i386_rc=$?
[ "$i386_rc" -eq 0 ] || [ "$i386_rc" -eq 3 ] || exit "$i386_rc"

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_rights "adding the i386 architecture (for wine32)"
  say "adding the i386 architecture"
  as_root dpkg --add-architecture i386
  as_root apt-get update -q
fi
if ! installed wine32:i386; then
  need_rights "installing wine32:i386"
  say "installing wine32:i386"
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends wine32:i386
fi
exit "$i386_rc"
