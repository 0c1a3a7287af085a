// The soak benchmark: the program flaps between reachable and broken for a long run of passes
// through the toolbar's "检测", and every tenth of the run prints its memory, its handles and
// objects, and the pass time at the start and at the end.
#include "soak_bench.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_util.h"
#include "driver.h"
#include "soak_support.h"

namespace dorvane::bench {

namespace {

// Builds one progress line: the pass number, median and resident memory are formatted here, and
// Describe supplies the object counts. Memory arrives in bytes and is divided by 1048576 to give
// MiB.
std::string Figures(int pass, const e2e::ObjectCounts& counts, const e2e::OutsideMemory& memory,
                    double medianMs) {
  char text[200];
  std::snprintf(text, sizeof text,
                "soak: pass %6d: median pass %.2f ms; resident anonymous %.1f MiB; ", pass,
                medianMs, static_cast<double>(memory.anonymous) / 1048576.0);
  return text + e2e::Describe(counts);
}

}  // namespace

void SoakBench(const ProgramBenchArgs& args, int passes) {
  e2e::ScenarioFolder folder(args.runs, "soak");
  e2e::HttpResponder port;
  // The responder must exist before this line, because the list holds its address, and both files
  // must be written before App starts the program in the folder.
  folder.Write("UrlList.dat", port.Url() + "\r\n");
  folder.Write("SetUp.ini", "[TimeSet]\r\ntime=600\r\n");
  e2e::App app(args.exe, folder, 60000);
  e2e::ObjectCounter counter(app, e2e::HelpersBeside(args.exe));
  e2e::FlappingChecks checks(app, port);

  const int every = std::max(1, passes / 10);
  // The window never exceeds a tenth of the run, so each sample has enough passes behind it. With
  // 25000 passes, every is 2500 and window 1000: samples fall at 1000, 2500, 5000 and so on. With
  // 5000 both are 500, and the first two coincide.
  const int window = std::min(every, 1000);
  std::vector<double> times;
  times.reserve(static_cast<size_t>(passes));
  double firstMedian = 0;
  e2e::ObjectCounts first{};
  for (int i = 1; i <= passes; ++i) {
    times.push_back(checks.Pass());
    if (i == window || i % every == 0) {
      std::vector<double> recent(times.end() - window, times.end());
      const double median = Median(recent);
      const e2e::ObjectCounts counts = counter.Read();
      // The baseline is read after the first full window, not before the first pass, so what those
      // early passes allocate is already in it.
      if (i == window) {
        first = counts;
        firstMedian = median;
      }
      Note(Figures(i, counts, e2e::ReadOutsideMemory(app.Pid()), median));
    }
  }
  // Read again after the loop, since the last pass need not be a sample: 25 passes sample every
  // second one and stop at 24.
  const e2e::ObjectCounts last = counter.Read();
  const double lastMedian = Median({times.end() - window, times.end()});
  PrintRow({"soak: median of " + std::to_string(window) + " passes at the end vs at the start (" +
                std::to_string(passes) + " passes)",
            lastMedian, firstMedian, "ms", 0, true});
  PrintRow({"soak: kernel handles at the end vs at the start",
            static_cast<double>(last.kernelHandles), static_cast<double>(first.kernelHandles), "",
            0, true});
  PrintRow({"soak: GDI objects at the end vs at the start", static_cast<double>(last.gdiObjects),
            static_cast<double>(first.gdiObjects), "", 0, true});
  PrintRow({"soak: icons and windows at the end vs at the start",
            static_cast<double>(last.icons + last.windows),
            static_cast<double>(first.icons + first.windows), "", 0, true});
  // Growth is counted from the baseline sample, hence passes minus window: 24000 of 25000.
  PrintRow({"soak: heap at the end vs at the start, " + std::to_string(passes - window) +
                " log lines later",
            static_cast<double>(last.heapBytes) / 1048576.0,
            static_cast<double>(first.heapBytes) / 1048576.0, "MiB", 0, true});
}

}  // namespace dorvane::bench
