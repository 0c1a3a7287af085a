// Benchmarks of the program's own code run inside the benchmark process. `directory` is a
// folder of the benchmark's own, with its trailing backslash, in code page 936.
#pragma once

#include <string>

namespace dorvane::bench {

void CheckPassBench(const std::string& directory, int rounds);
void SaveBench(const std::string& directory, int lines, int rounds);

}  // namespace dorvane::bench
