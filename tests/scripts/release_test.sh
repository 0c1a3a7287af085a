#!/usr/bin/env bash
# Two releases of the same commit are the same bytes, the executable and the zip: built in two
# folders with names of different lengths, under clocks years and time zones apart, in other
# languages and, where this machine allows it, by another user. Where they differ, the first
# differing PE section or zip entry is named. The release holds what a user gets, and its
# version is the one of resources/version.h, in the executable's record, the zip's name and
# the README.
#
# It builds the tracked files as they are in the working tree (committed or not; a new file
# counts once it is added). Where the i686 tree the tests ran is of the same clean commit and up
# to date, that tree's executable is the first release's, so the second release, built apart,
# must come out as the very program the tests ran.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
root=$(cd "$scripts/.." && pwd)

if ! git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  echo "$root is not a git checkout: a release is made from a commit"
  check_end() { rm -rf "$scratch"; exit 77; }
  exit 77
fi

# The version, read as release.sh reads it; the record's file version text must say the same.
header=$root/resources/version.h
version=$(sed -n 's/^#define DORVANE_VERSION_\(MAJOR\|MINOR\|PATCH\|BUILD\) \([0-9]\+\)$/\2/p' \
  "$header" | paste -sd.)
text=$(sed -n 's/^#define DORVANE_FILE_VERSION_TEXT "\(.*\)"$/\1/p' "$header")
expect_eq "the file version text beside the version's numbers in version.h" "$text" "$version"
grep -qF "Dorvane-$version-win32.zip" "$root/README.md" ||
  fail "README.md does not name the release Dorvane-$version-win32.zip"

commit=$(git -C "$root" stash create) || { fail "git stash create failed"; exit 1; }
clean=no
if [ -z "$commit" ]; then
  commit=$(git -C "$root" rev-parse HEAD)
  clean=yes
fi
echo "release of $commit (working tree clean: $clean), version $version"

# The second build's user: nobody, with a home of its own, where this machine lets this test
# become someone else and that user can read the repository.
first=$scratch/one
second="$scratch/the second release, in a folder with a longer name"
mkdir -p "$first" "$second/home"
other=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  chmod 755 "$scratch"
  chown -R nobody "$second"
  other=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  # git refuses a repository of another owner unless told it is safe.
  export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0='*'
  if ! "${other[@]}" git -C "$root" cat-file -e "$commit" 2>/dev/null; then
    echo "another user: nobody cannot read $root here; both builds run as $(id -un)"
    other=()
  fi
else
  echo "another user: this test cannot become another user here (it needs root and setpriv);" \
    "both builds run as $(id -un)"
fi
clock=()
if command -v faketime >/dev/null; then
  clock=(faketime -f '@2031-07-15 03:04:05')
else
  echo "another clock: faketime is not installed; the second build runs at the real time"
fi

# The program the tests ran: the i686 tree beside this native one, when it was built from these
# very files and nothing in it is out of date. Then it is the first release's executable, and
# the second release, built apart, must come out the same: one build of the product fewer.
tested=$(dirname "${DORVANE_TEST_TREE:-$root/build/native}")/win32
take=()
if [ "$clean" != yes ]; then
  echo "the tested tree's executable: not taken, the working tree has changes"
elif ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$tested/CMakeCache.txt" 2>/dev/null; then
  echo "the tested tree's executable: not taken, $tested is no tree of $root"
elif ! ninja -C "$tested" -n src/app/Dorvane.exe 2>/dev/null | grep -q "no work to do"; then
  echo "the tested tree's executable: not taken, $tested is not up to date"
elif grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:STRING=.' "$tested/CMakeCache.txt"; then
  # A compiler cache hands the compiler paths of its own making, which land in the debug
  # records (the code is the same): the release's tree is built without one.
  echo "the tested tree's executable: not taken, $tested was built through a compiler launcher"
else
  echo "the tested tree's executable is the first release's; the second is built apart"
  take=(env DORVANE_RELEASE_TREE="$tested")
fi

# release.sh WHERE [command before it...]: one release into WHERE; its output goes to WHERE.log.
release() {
  local where=$1
  shift
  if ! "$@" env DORVANE_BUILD_ROOT="$where" DORVANE_DIST="$where/dist" \
    bash "$scripts/release.sh" "$commit" >"$where.log" 2>&1; then
    fail "release.sh in $where failed: $(tail -n 15 "$where.log")"
    exit 1
  fi
}
release "$first" "${take[@]}"
if [ ${#take[@]} -gt 0 ]; then
  grep -q "taking Dorvane $version (i686) of $commit from $tested" "$first.log" ||
    fail "the first release did not take the tested tree's executable: $(tail -n 3 "$first.log")"
fi
# The second, years later, on the other side of the world, in another language.
release "$second" "${other[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$second/home" \
  TZ=Asia/Shanghai LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 NO_FAKE_STAT=1 DONT_FAKE_MONOTONIC=1 \
  GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0='*' "${clock[@]}"
grep -q "release: $second/dist/Dorvane-$version-win32.zip" "$second.log" ||
  fail "release.sh did not say where the zip is: $(tail -n 3 "$second.log")"

# The executable as linked, before strip, too: its debug records would show a folder of the
# build machine, its header a linker's time.
linked=release/win32/src/app/Dorvane.exe
exe=release/stage/Dorvane.exe
zip=dist/Dorvane-$version-win32.zip
for file in "$linked" "$exe" "$zip"; do
  if ! out=$(python3 "$(dirname "${BASH_SOURCE[0]}")/first_difference.py" "$first/$file" \
    "$second/$file" 2>&1); then
    fail "two releases of $commit differ: $out"
  fi
done

# What the user gets: the stripped executable, with its version record and no build time; the
# guide in code page 936 with CR LF; the checksum; all at the commit's date.
epoch=$(git -C "$root" log -1 --format=%ct "$commit")
if ! out=$(python3 "$root/resources/check_pe_resources.py" "$first/$exe" i686 2>&1); then
  fail "the release's executable: $out"
fi
if ! out=$(python3 - "$first/$zip" "$first/$exe" "$version" "$epoch" "$first/$linked" <<'EOF' 2>&1
import hashlib, struct, sys, time, zipfile
path, exe_path, version, epoch, linked_path = sys.argv[1:]
exe = open(exe_path, "rb").read()
problems = []
for name, data in (("linked", open(linked_path, "rb").read()), ("stripped", exe)):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if struct.unpack_from("<I", data, pe + 8)[0] != 0:
        problems.append("the %s executable's header carries a time" % name)
if b".debug" in exe:
    problems.append("the executable is not stripped")
with zipfile.ZipFile(path) as z:
    infos = z.infolist()
    # A name without the UTF-8 flag is read as code page 437; its bytes are code page 936.
    names = [i.filename.encode("cp437").decode("gbk") if not i.flag_bits & 0x800 else None
             for i in infos]
    if names != ["Dorvane.exe", "说明.txt", "SHA256SUMS"]:
        problems.append("entries %r" % names)
    else:
        stamp = time.gmtime(int(epoch))
        for i in infos:
            if i.date_time != stamp[:5] + (stamp[5] // 2 * 2,):
                problems.append("%s dated %s, not the commit's %s" % (i.filename, i.date_time, stamp[:6]))
        if z.read(infos[0]) != exe:
            problems.append("Dorvane.exe in the zip is not the stripped executable")
        guide = z.read(infos[1])
        text = guide.decode("gbk")
        if guide.count(b"\n") < 50 or guide.count(b"\r\n") != guide.count(b"\n") or \
                guide.count(b"\r") != guide.count(b"\n"):
            problems.append("说明.txt has lines that do not end in CR LF")
        if "版本 " + version not in text or "@VERSION@" in text:
            problems.append("说明.txt does not name version %s" % version)
        sums = z.read(infos[2]).decode("ascii")
        if sums != "%s  Dorvane.exe\n" % hashlib.sha256(exe).hexdigest():
            problems.append("SHA256SUMS is %r" % sums)
print("; ".join(problems))
sys.exit(1 if problems else 0)
EOF
); then
  fail "the release's zip: $out"
fi
# The guide's name reads right in Windows' own zip folders and in the tools that take the UTF-8
# name of Info-ZIP's Unicode Path field.
expect_eq "the release's names both ways" \
  "$(python3 "$root/tests/scripts/zip_names.py" "$first/$zip")" \
  "$(printf 'Dorvane.exe\t-\n说明.txt\t说明.txt\nSHA256SUMS\t-')"
expect_eq "the release's names in unzip" "$(LC_ALL=C.UTF-8 unzip -Z1 "$first/$zip")" \
  "$(printf 'Dorvane.exe\n说明.txt\nSHA256SUMS')"

