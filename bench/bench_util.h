// Shared pieces of the benchmarks: a stopwatch, medians, the result rows, the loopback ports
// the check pass is aimed at, and the log lines the program is loaded with.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"

namespace dorvane::bench {

// Seconds since an arbitrary start, from the performance counter.
double Now();

double Median(std::vector<double> values);

// One result: our figure, the baseline measured beside it, and what the ratio (or, for an
// absolute target, the figure) should stay within. Printed as one tab-separated line that
// scripts/bench.sh turns into a table.
struct Row {
  std::string name;
  double figure = 0;
  double baseline = 0;
  std::string unit;
  // Either a limit on figure / baseline, or (ratioTarget false) a limit on the figure itself.
  double target = 0;
  bool ratioTarget = true;
};
void PrintRow(const Row& row);
// A line of detail under the table: phases, counts, anything that says where the cost goes.
void Note(const std::string& text);

// Listens on `count` loopback ports and accepts (and drops) every connection, so repeated
// passes never fill a backlog and stall on a port that stopped answering.
class LoopbackListeners {
 public:
  explicit LoopbackListeners(int count);
  ~LoopbackListeners();
  LoopbackListeners(const LoopbackListeners&) = delete;
  LoopbackListeners& operator=(const LoopbackListeners&) = delete;
  const std::vector<unsigned short>& Ports() const { return ports_; }

 private:
  void Serve();
  std::vector<SOCKET> sockets_;
  std::vector<unsigned short> ports_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The driver's loopback helpers serve the benchmarks too.
using e2e::ClosedLoopbackPorts;
using e2e::LoopbackUrl;

// `count` log lines of the program's own shape (timestamp, ": ", event, code page 936), with
// the events the program appends in a long run.
std::vector<std::string> SampleLogLines(int count);

// Writes `bytes` to `path` (code page 936) with one CreateFile, WriteFile and FlushFileBuffers.
void PlainWrite(const std::string& path, const std::string& bytes);

}  // namespace dorvane::bench
