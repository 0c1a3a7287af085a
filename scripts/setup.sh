#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything the three builds and the
# tests need. Safe to run again: when everything is there it returns in about a second.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-format googletest libgtest-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-i686-dev mingw-w64-x86-64-dev
  wine wine64 xvfb xauth x11-utils xdotool imagemagick fonts-wqy-microhei fonts-arphic-uming fonts-wine
  locales faketime python3 file binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 bsdextrautils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine takes its ANSI code page from the Unix locale: zh_CN.UTF-8 gives code page 936.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  echo "setup: generating the zh_CN.UTF-8 locale"
  $sudo sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

# The product is a 32-bit Windows program and the tests run it under Wine's 32-bit loader. Where
# the kernel runs 32-bit x86 code itself, wine32 is enough. Kernels built without it run that
# loader through qemu-user, registered with binfmt_misc. Bookworm's qemu 7.2 takes 1 to 6 minutes
# to start each 32-bit Wine process: Wine reserves its address space by halving every range it
# could not have, and 7.2 answers MAP_FIXED_NOREPLACE with a mapping elsewhere, tens of thousands
# of times. qemu from bookworm-backports (9.1 and later) refuses such a range at once, and a
# start takes seconds.
need_qemu=0
if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  need_qemu=1
else
  probe_dir=$(mktemp -d)
  # A 93-byte static i386 ELF whose only work is exit(0).
  printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000T\200\004\0104\000\000\000\000\000\000\000\000\000\000\0004\000 \000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010]\000\000\000]\000\000\000\005\000\000\000\000\020\000\000\270\001\000\000\000\061\333\315\200' \
    >"$probe_dir/exit0"
  chmod +x "$probe_dir/exit0"
  "$probe_dir/exit0" 2>/dev/null || need_qemu=1
  rm -rf "$probe_dir"
fi

if [ "$need_qemu" -eq 1 ]; then
  qemu=/usr/bin/qemu-i386
  installed=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
  reregister=0
  if [ -z "$installed" ] || dpkg --compare-versions "$installed" lt 1:9.1; then
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    target=()
    if [ "$codename" = bookworm ]; then
      if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        echo "setup: adding bookworm-backports (for a qemu that starts 32-bit Wine in seconds)"
        printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
          $sudo tee /etc/apt/sources.list.d/bookworm-backports.sources >/dev/null
      fi
      target=(-t bookworm-backports)
    fi
    echo "setup: this kernel runs no 32-bit code; installing qemu-user for it"
    $sudo apt-get update -q
    # qemu-user 9.1 and later holds the static emulators and replaces the older qemu-user-static.
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${target[@]}" qemu-user
    reregister=1
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    $sudo mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  fi
  # Flag F opens the interpreter once, at registration, so the handler also serves other mount
  # namespaces, and keeps the file it opened until it is registered again.
  entry=/proc/sys/fs/binfmt_misc/qemu-i386
  if [ -e "$entry" ] && { [ "$reregister" -eq 1 ] || ! grep -qx "interpreter $qemu" "$entry" ||
    ! grep -qx enabled "$entry"; }; then
    echo -1 | $sudo tee "$entry" >/dev/null
  fi
  # Debian registers no i386 handler on an x86-64 host.
  if [ ! -e "$entry" ]; then
    echo "setup: registering $qemu for 32-bit x86 programs"
    printf '%s' ":qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$qemu:FOC" |
      $sudo tee /proc/sys/fs/binfmt_misc/register >/dev/null
  fi
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture"
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -q
fi
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  echo "setup: installing wine32:i386"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends wine32:i386
fi
