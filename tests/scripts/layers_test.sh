#!/usr/bin/env bash
# The layers of the sources hold, and the check that says so sees each kind of breach.
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
check=$scripts/check-layers.py

# The real tree.
if ! out=$(python3 "$check" 2>&1); then fail "the sources break their layers: $out"; fi

# A small tree with one breach of each kind; each must be named.
tree=$scratch/src
mkdir -p "$tree"/{monitor,toolkit,ui,app}
printf '#pragma once\n#include "b.h"\n' >"$tree/monitor/a.h"
printf '#pragma once\n#include "a.h"\n' >"$tree/monitor/b.h"
printf '#include <windows.h>\n// keeps the rows unpainted\n' >"$tree/monitor/c.cpp"
printf '#pragma once\n' >"$tree/ui/form.h"
printf '#include "form.h"\n' >"$tree/toolkit/control.cpp"
printf '#include "form.h"\n#include "a.h"\n' >"$tree/app/main.cpp"
if out=$(python3 "$check" "$tree" 2>&1); then fail "a tree with breaches passed"; fi
for want in "a.h -> b.h -> a.h" "includes <windows.h>" "window concept: unpainted" \
  "control.cpp: includes form.h of the higher layer ui"; do
  grep -qF "$want" <<<"$out" || fail "not named: $want (got: $out)"
done
if grep -q "main.cpp" <<<"$out"; then fail "an include downward was named: $out"; fi
