// The long run of flapping checks (soak_bench.cpp).
#pragma once

#include "program_runs.h"

namespace dorvane::bench {

void SoakBench(const ProgramBenchArgs& args, int passes);

}  // namespace dorvane::bench
