#!/usr/bin/env bash
# The release's packer: the guide turns into code page 936 with CR LF and the version, a guide
# it cannot turn so is refused and leaves an earlier zip as it was, the guide's name reads right
# both in Windows' own zip folders and in the tools that take Info-ZIP's UTF-8 name, and the
# zip's bytes follow neither the time zone nor a date before the zip format's first year.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
pack=$scripts/release_zip.py
printf 'MZ, a stand-in for the executable' >"$scratch/Dorvane.exe"

# entries ZIP: each entry's name (code page 936), time and attributes, one a line; then the
# guide's bytes in hex.
entries() {
  python3 - "$1" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print(i.filename.encode("cp437").decode("gbk"), i.date_time, hex(i.external_attr),
              i.create_system, i.flag_bits & 0x800)
    print(z.read(z.infolist()[1]).hex())
EOF
}

# A guide with LF and CR LF line ends: every line ends in CR LF, the version stands in.
printf '版本 @VERSION@\r\n第二行\n' >"$scratch/guide.txt"
zip=$scratch/good.zip
python3 "$pack" "$zip" "$scratch/Dorvane.exe" "$scratch/guide.txt" 1.2.3.4 1700000000 ||
  fail "a good guide was refused"
expected="Dorvane.exe (2023, 11, 14, 22, 13, 20) 0x20 0 0
说明.txt (2023, 11, 14, 22, 13, 20) 0x20 0 0
SHA256SUMS (2023, 11, 14, 22, 13, 20) 0x20 0 0
$(printf '版本 1.2.3.4\r\n第二行\r\n' | iconv -f utf-8 -t gbk | od -An -tx1 | tr -d ' \n')"
expect_eq "the entries and the guide" "$(entries "$zip")" "$expected"

# Each name as Windows' zip folders read it (code page 936, no UTF-8 flag), and as the Unicode
# Path field gives it to the other tools; then as Info-ZIP's unzip itself shows it in a UTF-8
# terminal, where without the field the guide is "╦╡├≈.txt".
expect_eq "the names both ways" "$(python3 "$(dirname "${BASH_SOURCE[0]}")/zip_names.py" "$zip")" \
  "$(printf 'Dorvane.exe\t-\n说明.txt\t说明.txt\nSHA256SUMS\t-')"
expect_eq "the names unzip shows" "$(LC_ALL=C.UTF-8 unzip -Z1 "$zip")" \
  "$(printf 'Dorvane.exe\n说明.txt\nSHA256SUMS')"

# The same inputs in another time zone are the same bytes; a date before 1980 is 1980's first.
TZ=Asia/Shanghai python3 "$pack" "$scratch/east.zip" "$scratch/Dorvane.exe" "$scratch/guide.txt" \
  1.2.3.4 1700000000
cmp -s "$zip" "$scratch/east.zip" || fail "the zip follows the time zone"
python3 "$pack" "$scratch/old.zip" "$scratch/Dorvane.exe" "$scratch/guide.txt" 1.2.3.4 0
expect_eq "an entry dated before 1980" "$(entries "$scratch/old.zip" | sed -n 1p)" \
  "Dorvane.exe (1980, 1, 1, 0, 0, 0) 0x20 0 0"

# Guides the packer refuses, each with what it says; the zip made before stays whole.
while IFS='|' read -r case text said; do
  printf '%s\n' "$text" >"$scratch/bad.txt"
  cp "$zip" "$scratch/kept.zip"
  if out=$(python3 "$pack" "$scratch/kept.zip" "$scratch/Dorvane.exe" "$scratch/bad.txt" \
    1.2.3.4 1700000000 2>&1); then
    fail "$case: accepted"
  fi
  grep -qF "$said" <<<"$out" || fail "$case: said [$out], not [$said]"
  cmp -s "$zip" "$scratch/kept.zip" || fail "$case: the earlier zip changed"
done <<'CASES'
a character without a code page 936 form|版本 @VERSION@ 😀|bad.txt: line 1: 😀 has no form in code page 936
no place for the version|版本 1.0|no @VERSION@
CASES
