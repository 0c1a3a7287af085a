#!/usr/bin/env bash
# setup.sh against stand-in machines: its own binfmt_misc instance (a user namespace's, which
# the kernel keeps apart from the machine's), a stand-in /etc, and stand-ins for apt, dpkg,
# mount, id and sudo. Nothing here installs a package or touches the machine's handlers.
#
# Cases (the machine before, then what must hold after):
#   foreign-working   someone's handler qemu-i386 that works: kept byte for byte, ours added
#   foreign-broken    someone's handler qemu-i386 that cannot run anything: kept byte for byte;
#                     ours, registered after it, is the one the kernel uses
#   ready             ours registered, qemu new enough; not root, no sudo: nothing to do, no
#                     rights asked, nothing run
#   noexec-tmp        the first probe folder is mounted noexec: the probe runs in the next one
#   noexec-only       no probe folder lets a program run: a clear stop, nothing decided
#   no-rights         a package missing, not root, no sudo: one line that says what is needed
#   no-binfmt         binfmt_misc is not mounted and cannot be: said, exit code 3
#   old-qemu          bookworm's qemu 7.2 and qemu-user-static installed; backports only in a
#                     comment, a disabled file and a stanza switched off: the source is added
#                     from the machine's own mirror, only qemu-user comes from it, and the
#                     replacement is said before apt runs
#   backports-listed  an active backports line: no source added
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

if ! unshare --user --map-root-user --mount true 2>/dev/null || [ ! -x /usr/bin/qemu-i386 ]; then
  echo "no user namespaces or no /usr/bin/qemu-i386 here: setup.sh cannot be run apart from the machine"
  check_end() { rm -rf "$scratch"; exit 77; }
  exit 77
fi

magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# Tools the stand-in machine offers: what setup.sh uses, without sudo unless a case adds it.
tools=$scratch/tools
mkdir -p "$tools"
for t in bash sh sed awk grep mktemp cp chmod rm mkdir tee cat true sort head tail tr dirname; do
  ln -s "$(type -P "$t")" "$tools/$t"
done
fake=$scratch/fake
mkdir -p "$fake"
cat >"$fake/apt-get" <<'STUB'
#!/bin/sh
echo "APT $*"
for a; do case $a in qemu-user*) echo "qemu-user 1:10.0.2" >>"$FAKE_DB" ;; esac; done
STUB
cat >"$fake/dpkg-query" <<'STUB'
#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE: the last line for PACKAGE in $FAKE_DB ("name version").
eval "pkg=\${$#}"
line=$(grep "^$pkg " "$FAKE_DB" | tail -n 1)
[ -n "$line" ] || exit 1
case $2 in
  *Status*) printf 'install ok installed' ;;
  *) printf '%s' "${line#* }" ;;
esac
STUB
cat >"$fake/dpkg" <<'STUB'
#!/bin/sh
case $1 in
  --print-foreign-architectures) echo i386 ;;
  --compare-versions) exec /usr/bin/dpkg "$@" ;;
  *) echo "DPKG $*" ;;
esac
STUB
cat >"$fake/locale" <<'STUB'
#!/bin/sh
echo zh_CN.utf8
STUB
cat >"$fake/mount" <<'STUB'
#!/bin/sh
echo "MOUNT $*"
exit 32
STUB
cat >"$fake/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
chmod +x "$fake"/*

all_packages=$(sed -n '/^packages=(/,/^)/p' "$scripts/setup.sh" | sed '1d;$d' | tr -s ' \n' '\n' | grep .)

for case in foreign-working foreign-broken ready noexec-tmp noexec-only no-rights no-binfmt old-qemu backports-listed; do
  m=$scratch/$case
  mkdir -p "$m/etc/apt/sources.list.d" "$m/build" "$m/bin"
  printf 'ID=debian\nVERSION_CODENAME=bookworm\n' >"$m/etc/os-release"
  printf 'Types: deb\nURIs: http://mirror.example/debian\nSuites: bookworm bookworm-updates\nComponents: main\n' \
    >"$m/etc/apt/sources.list.d/debian.sources"
  { echo "$all_packages" | sed 's/$/ 1.0/'; echo "wine32:i386 8.0"; echo "qemu-user 1:10.0.2"; } >"$m/db"
  uid=0 binfmt_mount=yes probe_dirs="$m/build"
  handlers=()
  case $case in
    foreign-working) handlers=(":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386:F") ;;
    foreign-broken) handlers=(":qemu-i386:M::$magic:$mask:/usr/bin/false:F") ;;
    ready) handlers=(":dorvane-i386:M::$magic:$mask:/usr/bin/qemu-i386:FOC") uid=1000 ;;
    noexec-tmp | noexec-only)
      probe_dirs="$m/noexec $m/build"
      [ "$case" = noexec-only ] && probe_dirs="$m/noexec"
      ;;
    no-rights) uid=1000 && sed -i '/^cmake /d' "$m/db" ;;
    no-binfmt) binfmt_mount=no ;;
    old-qemu)
      sed -i 's/^qemu-user .*/qemu-user 1:7.2+dfsg-7/' "$m/db"
      echo "qemu-user-static 1:7.2+dfsg-7" >>"$m/db"
      echo '# deb http://deb.debian.org/debian bookworm-backports main' >"$m/etc/apt/sources.list"
      echo 'deb http://deb.debian.org/debian bookworm-backports main' \
        >"$m/etc/apt/sources.list.d/backports.list.disabled"
      printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm-backports\nComponents: main\nEnabled: no\n' \
        >"$m/etc/apt/sources.list.d/off.sources"
      ;;
    backports-listed)
      sed -i 's/^qemu-user .*/qemu-user 1:7.2+dfsg-7/' "$m/db"
      echo 'deb [arch=amd64] http://mirror.example/debian bookworm-backports main # ours' \
        >"$m/etc/apt/sources.list"
      ;;
  esac
  # Inside the namespace: its own binfmt_misc at $m/binfmt, a noexec folder, the handlers the
  # case starts with; then setup.sh, then what the handlers are after it and whether a 32-bit
  # program starts.
  mkdir -p "$m/binfmt" "$m/noexec"
  printf '%s\n' "${handlers[@]}" >"$m/handlers"
  FAKE_DB=$m/db FAKE_UID=$uid PATH=$fake:$tools DORVANE_SETUP_ETC=$m/etc \
    DORVANE_BINFMT_DIR=$m/binfmt DORVANE_PROBE_DIRS=$probe_dirs \
    "$(type -P unshare)" --user --map-root-user --mount /usr/bin/bash -c '
      m=$1 mount_it=$2 setup=$3
      /usr/bin/mount -t tmpfs -o noexec none "$m/noexec" || exit 90
      # The namespace gets a binfmt_misc of its own even where setup.sh is shown none, so the
      # machine'"'"'s handlers never serve its programs.
      /usr/bin/mkdir -p "$m/own-binfmt"
      /usr/bin/mount -t binfmt_misc binfmt_misc "$m/own-binfmt" || exit 91
      if [ "$mount_it" = yes ]; then
        /usr/bin/mount -t binfmt_misc binfmt_misc "$m/binfmt" || exit 91
        while IFS= read -r line; do
          [ -z "$line" ] || printf "%b" "$line" >"$m/binfmt/register" || exit 92
        done <"$m/handlers"
      fi
      for e in "$m"/binfmt/*; do [ -f "$e" ] && { echo "== ${e##*/}"; cat "$e"; }; done >"$m/before" 2>/dev/null
      bash "$setup" >"$m/out" 2>"$m/err"
      echo $? >"$m/rc"
      for e in "$m"/binfmt/*; do [ -f "$e" ] && { echo "== ${e##*/}"; cat "$e"; }; done >"$m/after" 2>/dev/null
      printf "\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000T\200\004\0104\000\000\000\000\000\000\000\000\000\000\0004\000 \000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010]\000\000\000]\000\000\000\005\000\000\000\000\020\000\000\270\001\000\000\000\061\333\315\200" >"$m/build/i386"
      /usr/bin/chmod +x "$m/build/i386"
      if "$m/build/i386" 2>/dev/null; then echo yes; else echo no; fi >"$m/starts"
    ' sh "$m" "$binfmt_mount" "$scripts/setup.sh"
  rc=$(cat "$m/rc" 2>/dev/null || echo "none")
  out=$(cat "$m/out" 2>/dev/null) err=$(cat "$m/err" 2>/dev/null)
  starts=$(cat "$m/starts" 2>/dev/null)
  apt=$(grep '^APT' <<<"$out")
  foreign_kept() {
    expect_eq "$case: someone's handler is as it was" "$(sed -n '/^== qemu-i386$/,/^== /p' "$m/after" | grep -v '^== dorvane')" \
      "$(sed -n '/^== qemu-i386$/,/^== /p' "$m/before" | grep -v '^== dorvane')"
    grep -q '^== qemu-i386$' "$m/after" || fail "$case: someone's handler is gone"
  }
  ours() { sed -n '/^== dorvane-i386$/,/^== /p' "$m/after" | grep -E '^(enabled|interpreter|flags)'; }
  case $case in
    foreign-working | foreign-broken)
      expect_eq "$case: exit code ($err)" "$rc" 0
      foreign_kept
      expect_eq "$case: our handler" "$(ours | tr '\n' ' ')" "enabled interpreter /usr/bin/qemu-i386 flags: OCF "
      expect_eq "$case: a 32-bit program starts" "$starts" yes
      expect_eq "$case: apt was not run" "$apt" ""
      ;;
    ready)
      expect_eq "$case: exit code ($err)" "$rc" 0
      expect_eq "$case: handlers unchanged" "$(cat "$m/after")" "$(cat "$m/before")"
      expect_eq "$case: nothing said, nothing run" "$out$err" ""
      ;;
    noexec-tmp)
      expect_eq "$case: exit code ($err)" "$rc" 0
      expect_eq "$case: our handler" "$(ours | head -n 1)" enabled
      expect_eq "$case: a 32-bit program starts" "$starts" yes
      ;;
    noexec-only)
      expect_eq "$case: exit code" "$rc" 1
      [[ $err == *"no folder here lets a program run"* ]] || fail "$case: no clear stop: [$err]"
      expect_eq "$case: handlers unchanged" "$(cat "$m/after")" "$(cat "$m/before")"
      ;;
    no-rights)
      expect_eq "$case: exit code" "$rc" 1
      expect_eq "$case: one line" "$(wc -l <<<"$err")" 1
      [[ $err == *"cmake needs root"*"as root"* ]] || fail "$case: the line does not say what is needed: [$err]"
      expect_eq "$case: apt was not run" "$apt" ""
      ;;
    no-binfmt)
      expect_eq "$case: exit code ($err)" "$rc" 3
      [[ $err == *"cannot be mounted"*"will not run"* ]] || fail "$case: not said: [$err]"
      ;;
    old-qemu)
      expect_eq "$case: exit code ($err)" "$rc" 0
      expect_eq "$case: the source added" "$(cat "$m/etc/apt/sources.list.d/dorvane-bookworm-backports.sources" 2>&1 | sed -n 's/^URIs: //p')" \
        "http://mirror.example/debian"
      expect_eq "$case: what apt installed" "$(grep '^APT install' <<<"$apt")" \
        "APT install -y -q --no-install-recommends qemu-user/bookworm-backports"
      said=$(grep -n 'replaces the installed qemu-user-static' <<<"$out" | cut -d: -f1)
      first_apt=$(grep -n '^APT' <<<"$out" | head -n 1 | cut -d: -f1)
      [ -n "$said" ] && [ -n "$first_apt" ] && [ "$said" -lt "$first_apt" ] ||
        fail "$case: the replacement was not said before apt ran: [$out]"
      expect_eq "$case: a 32-bit program starts" "$starts" yes
      ;;
    backports-listed)
      expect_eq "$case: exit code ($err)" "$rc" 0
      [ ! -e "$m/etc/apt/sources.list.d/dorvane-bookworm-backports.sources" ] ||
        fail "$case: a second backports source was added"
      expect_eq "$case: what apt installed" "$(grep '^APT install' <<<"$apt")" \
        "APT install -y -q --no-install-recommends qemu-user/bookworm-backports"
      ;;
  esac
done
