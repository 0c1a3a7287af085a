#!/usr/bin/env bash
# Builds and runs every benchmark and prints one table: each figure beside the baseline
# measured in the same run, their ratio, and the target. Benchmarks are not tests: a missed
# target is reported, never failed on.
#
# Usage: bench.sh [check start save exit scale idle size soak ...]   (default: all but soak, which
# runs 100,000 passes and only when named)
# Environment: DORVANE_BUILD_ROOT (the trees, default build/); DORVANE_BENCH_BUILDS, the builds
# measured (default "win64 win32": the x86-64 build natively under wine64, then the i686 product
# under Wine's 32-bit loader, its rows marked "i686:"). The benchmarks run on a virtual display
# and in a Wine prefix of this run's own.
# All traffic goes to loopback ports the benchmark itself opens or leaves closed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$dorvane_root
build=$DORVANE_BUILD_ROOT
names=("$@")

session_setup || exit 1
named() { [[ " ${names[*]} " == *" $1 "* ]]; }
wants() { [ ${#names[@]} -eq 0 ] || named "$1"; }

for t in win64 win32; do
  if [ ! -f "$build/$t/build.ninja" ]; then bash "$root/scripts/build.sh" "$t" || exit 1; fi
done
read -r -a builds <<<"${DORVANE_BENCH_BUILDS:-win64 win32}"
if [ "$i686_side" = no ]; then
  echo "bench.sh: 32-bit programs cannot start on this machine; the i686 product is not measured" >&2
  builds=("${builds[@]/win32/}")
fi
cmake --build "$build/win64" --target dorvane_bench || exit 1
cmake --build "$build/win32" --target Dorvane bench_idle_window dorvane_bench || exit 1
status=0

rows=$(mktemp)
load_seen=$(mktemp)
trap 'session_end; rm -f "$rows" "$load_seen"; [ -z "${load_watch:-}" ] || kill "$load_watch" 2>/dev/null' EXIT
trap 'exit 130' INT TERM

if wants size; then
  # The product is the i686 build; its size counts as shipped, without symbols.
  stripped_size() {
    local copy
    copy=$(mktemp)
    cp "$1" "$copy" && i686-w64-mingw32-strip "$copy" && stat -c %s "$copy"
    rm -f "$copy"
  }
  ours=$(stripped_size "$build/win32/src/app/Dorvane.exe")
  plain=$(stripped_size "$build/win32/bench/bench_idle_window.exe")
  awk -v o="$ours" -v p="$plain" 'BEGIN {
    printf "ROW\ti686 Dorvane.exe stripped vs a plain window program\t%.0f KiB\t%.0f KiB\t%.2fx\t<= 1024 KiB\t%s\n",
      o / 1024, p / 1024, o / p, (o <= 1048576 ? "within" : "MISSED") }' >>"$rows"
fi

run_names=()
for n in check start save exit scale idle; do wants "$n" && run_names+=("$n"); done
named soak && run_names+=(soak)
# How loaded the machine was while the benchmarks ran: the one-minute load average every 5 s.
start_time=$(date +%s)
(while :; do cut -d' ' -f1 /proc/loadavg >>"$load_seen"; sleep 5; done) &
load_watch=$!

if [ ${#run_names[@]} -gt 0 ]; then
  session_display || exit 1
  session_wine || exit 1

  # Where the kernel runs no 32-bit code, setup.sh registered qemu for it: the i686 rows are then
  # emulated, printed for what they show, and judged against no target. Any enabled handler that
  # hands i386 programs to qemu counts, whoever registered it and under whatever name (setup.sh's
  # own is dorvane-i386; Debian's qemu-user-binfmt names its qemu-i386).
  emulated=0
  if grep -qx enabled /proc/sys/fs/binfmt_misc/status 2>/dev/null; then
    for handler in /proc/sys/fs/binfmt_misc/*; do
      case ${handler##*/} in status | register) continue ;; esac
      grep -qx enabled "$handler" 2>/dev/null && grep -q '^interpreter .*qemu-i386' "$handler" &&
        emulated=1
    done
  fi
  runs=$build/bench-runs
  mkdir -p "$runs"
  for t in "${builds[@]}"; do
    [ -n "$t" ] || continue
    # The same benchmark program, built for each target, measures that target's Dorvane.exe
    # against baselines of the same width; wine-run.sh picks the loader from the file.
    mark=""
    [ "$t" = win32 ] && mark="i686: "
    # Line by line throughout, so a long run (soak) shows each note as it comes.
    bash "$root/scripts/wine-run.sh" "$build/$t/bench/dorvane_bench.exe" \
      "$build/$t/src/app/Dorvane.exe" "$build/$t/bench/bench_idle_window.exe" "$runs" \
      "${run_names[@]}" | sed -u -E "s/\r$//; s/^(ROW|NOTE|ERROR)\t/\1\t$mark/" |
      if [ "$t" = win32 ] && [ "$emulated" -eq 1 ]; then
        awk -F'\t' -v OFS='\t' '$1 == "ROW" && $7 != "-" { $7 = "emulated" } { print; fflush() }'
      else
        cat
      fi | tee -a "$rows" | grep --line-buffered -v '^ROW' >&2
    # A benchmark program that crashed or failed must not pass for a run with fewer rows.
    rc=${PIPESTATUS[0]}
    if [ "$rc" -ne 0 ]; then
      printf 'ERROR\t%sthe benchmark program ended with code %s\n' "$mark" "$rc" | tee -a "$rows" >&2
      status=1
    fi
  done
fi

kill "$load_watch" 2>/dev/null
load_watch=
echo
sort -n "$load_seen" | awk -v took=$(($(date +%s) - start_time)) -v cores="$(nproc)" '
  { v[NR] = $1 } END { if (NR) printf "load: the run took %d s; one-minute load average %.2f to %.2f, median %.2f, on %d cores\n", took, v[1], v[NR], v[int((NR + 1) / 2)], cores }'
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $("$dorvane_wine_dir/wine64" --version)"
{
  printf 'benchmark\tours\tbaseline\tratio\ttarget\tresult\n'
  grep '^ROW' "$rows" | cut -f2-
} | column -t -s $'\t'
grep '^NOTE' "$rows" | cut -f2- | sed 's/^/  /'
# What the emulation adds: each i686 row's own figure over the x86-64 row of the same name.
if [ "${emulated:-0}" -eq 1 ]; then
  awk -F'\t' '$1 == "ROW" { name = $2; split($3, f, " ") }
    $1 == "ROW" && name !~ /^i686: / { native[name] = f[1] }
    $1 == "ROW" && name ~ /^i686: / { sub(/^i686: /, "", name)
      if ((name in native) && native[name] > 0)
        printf "  i686 under qemu-user: %s: %s vs %s natively, %.2fx\n", name, $3, native[name], f[1] / native[name] }' "$rows"
fi
grep '^ERROR' "$rows" | cut -f2- | sed 's/^/  error: /'
exit "$status"
