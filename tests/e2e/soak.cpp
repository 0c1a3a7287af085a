// Weeks of running in a few minutes: the program checks one loopback address that answers on
// every other pass, so every pass flips the status, logs a line, recolours the banner and
// refreshes the notification-area icon, as on a flapping network. After a warm-up, the
// program's kernel handles, GDI objects and USER objects must not grow, its heap must grow by
// no more than the log lines it holds, and a pass must take no longer at the end than at the
// start.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "scenario_support.h"
#include "soak_support.h"

namespace dorvane::e2e {
namespace {

// What a count may move by between the warm-up and the end without a leak: Wine and the C
// runtime make a few objects lazily (a cached brush, a thread's event), never one per pass.
constexpr long kSlack = 4;

// The program keeps each log line twice, in its own list and in the list box, each copy with a
// heap block's header and an entry in a growing array: twice the lines' bytes, 128 bytes of
// bookkeeping per line (about 120 were measured) and one step of an array's growth. A leak of a
// few hundred bytes per pass does not fit in it.
long long HeapAllowance(long lines, long long lineBytes) {
  return 2 * lineBytes + 128LL * lines + 256 * 1024;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

TEST(Soak, FlappingChecksKeepHandlesObjectsMemoryAndPassTimeFlat) {
  // The i686 build runs emulated here, several times slower per pass (see e2e_main.cpp).
  const bool emulated = ExecutableMachine(g_exe) == IMAGE_FILE_MACHINE_I386;
  const int warmUp = 100;
  const int passes = emulated ? 1000 : 3000;
  const int samples = 8;

  ScenarioFolder folder(g_runs, RunName());
  HttpResponder port;
  folder.Write("UrlList.dat", JoinCrLf({port.Url()}));
  // No tick during the run: every pass is one the driver asked for.
  folder.Write("SetUp.ini", "[TimeSet]\r\ntime=600\r\n");
  App app(g_exe, folder);
  ObjectCounter counter(app, HelpersBeside(g_exe));
  FlappingChecks checks(app, port);

  for (int i = 0; i < warmUp; ++i) checks.Pass();
  const ObjectCounts start = counter.Read();
  // The instrument sees the program at all: its window, its fonts and brushes, its icon.
  ASSERT_GT(start.kernelHandles, 0) << Describe(start);
  ASSERT_GT(start.gdiObjects, 0) << Describe(start);
  ASSERT_GT(start.icons, 0) << Describe(start);
  ASSERT_GT(start.windows, 0) << Describe(start);
  const long startLines = checks.LogLines();
  const long long startBytes = checks.LineBytes();
  const OutsideMemory startMemory = ReadOutsideMemory(app.Pid());

  std::vector<double> times;
  std::string series = "\n  after warm-up: " + Describe(start);
  for (int i = 1; i <= passes; ++i) {
    times.push_back(checks.Pass());
    if (i % (passes / samples) == 0) {
      char median[64];
      std::snprintf(median, sizeof median, "; median pass %.2f ms",
                    Median({times.end() - passes / samples, times.end()}));
      series += "\n  after " + std::to_string(i) + " passes: " + Describe(counter.Read()) + median;
    }
  }
  const ObjectCounts end = counter.Read();
  const OutsideMemory endMemory = ReadOutsideMemory(app.Pid());
  const long added = checks.LogLines() - startLines;
  ASSERT_EQ(added, passes) << "every pass logs one line";
  const long long lineBytes = checks.LineBytes() - startBytes;

  EXPECT_LE(end.kernelHandles - start.kernelHandles, kSlack) << series;
  EXPECT_LE(end.gdiObjects - start.gdiObjects, kSlack) << series;
  EXPECT_LE(end.icons - start.icons, kSlack) << series;
  EXPECT_LE(end.windows - start.windows, kSlack) << series;
  EXPECT_LE(end.heapBytes - start.heapBytes, HeapAllowance(added, lineBytes))
      << added << " log lines added" << series;

  // The end against the start, side by side: a second copy of the program, started now and
  // warmed up as the first was, takes turns with the long-running one, so both see the same
  // load from whatever else runs on the machine. Load moves single passes a lot and medians of
  // alternating passes little; a pass that grows with the length of the log or with the
  // number of passes behind it shows as the long-running copy's median running away.
  ScenarioFolder freshFolder(g_runs, RunName("fresh"));
  HttpResponder freshPort;
  freshFolder.Write("UrlList.dat", JoinCrLf({freshPort.Url()}));
  freshFolder.Write("SetUp.ini", "[TimeSet]\r\ntime=600\r\n");
  App fresh(g_exe, freshFolder);
  FlappingChecks freshChecks(fresh, freshPort);
  for (int i = 0; i < warmUp; ++i) freshChecks.Pass();
  std::vector<double> late, early;
  for (int i = 0; i < passes / 20; ++i) {
    late.push_back(checks.Pass());
    early.push_back(freshChecks.Pass());
  }
  const double last = Median(late);
  const double first = Median(early);
  EXPECT_LE(last, first * 1.5 + 1.0)
      << "median pass " << last << " ms after " << passes << " passes, " << first
      << " ms in a copy started beside it, over " << late.size() << " alternating passes each";

  std::printf(
      "soak: %d passes after %d to warm up; median pass %.2f ms at the end, %.2f ms in a "
      "fresh copy beside it\n",
      passes, warmUp, last, first);
  std::printf(
      "soak: heap %+.1f KiB for %ld lines; outside: anonymous %+.1f KiB, working set "
      "%+.1f KiB%s\n",
      static_cast<double>(end.heapBytes - start.heapBytes) / 1024.0, added,
      (static_cast<double>(endMemory.anonymous) - static_cast<double>(startMemory.anonymous)) /
          1024.0,
      (static_cast<double>(endMemory.workingSet) - static_cast<double>(startMemory.workingSet)) /
          1024.0,
      series.c_str());
}

}  // namespace
}  // namespace dorvane::e2e
