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
  int scaleLines = 1000000;
  // Pairs of starts: single pairs spread over a hundred milliseconds on a quiet machine and over
  // a second under load, and the median of 7 moved by a third of the floor between runs.
  int starts = 15;
  int idleSeconds = 60;
};

void StartBench(const ProgramBenchArgs& args);  // start time and peak memory
void IdleBench(const ProgramBenchArgs& args);
void ExitBench(const ProgramBenchArgs& args);
// Start, exit and memory with a log of `scaleLines` lines.
void ScaleBench(const ProgramBenchArgs& args);

}  // namespace dorvane::bench
