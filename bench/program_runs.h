// Benchmarks of the real Dorvane.exe, started by this process under the same Wine.
#pragma once

#include <string>

namespace dorvane::bench {

// `exe` is the program to copy and start, `runs` a folder for the scenario folders, `idleExe`
// a plain window program that stands for the least any idle GUI process costs here.
struct ProgramBenchArgs {
  std::wstring exe;
  std::wstring idleExe;
  std::wstring runs;
  int logLines = 100000;
  int starts = 5;
  int idleSeconds = 60;
};

void StartBench(const ProgramBenchArgs& args);  // start time and peak memory
void IdleBench(const ProgramBenchArgs& args);
void ExitBench(const ProgramBenchArgs& args);

}  // namespace dorvane::bench
