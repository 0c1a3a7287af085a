/*
 * Shared support for the benchmarks: timing, medians, tab-separated output, loopback listeners,
 * sample log data and a plain file write. Benchmarks subtract two Now() readings, reduce the
 * results with Median and hand them to PrintRow. LoopbackListeners opens its sockets before it
 * starts one polling thread, and stops that thread before it closes them.
 */
#include "bench_util.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace dorvane::bench {

// The counter's frequency is fixed while the system runs, so it is queried once, on the first
// call, and kept in a static.
double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / frequency;
}

// Takes a copy because sorting reorders it. An even count averages the middle two: 4, 1, 3, 2
// sorts to 1, 2, 3, 4 and gives 2.5. An empty series gives 0, which PrintRow treats as
// unmeasurable when it is the baseline.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void PrintRow(const Row& row) {
  // A ratio to nothing says nothing: a baseline of 0 (below what the clock could see) makes
  // the ratio unmeasurable, and a ratio target then cannot be judged either way.
  const bool measurable = row.baseline > 0;
  const double ratio = measurable ? row.figure / row.baseline : 0;
  char target[64];
  // A target of 0 or less means there is nothing to judge: both target and verdict stay "-".
  if (row.target <= 0) {
    std::snprintf(target, sizeof target, "-");
  } else if (row.ratioTarget) {
    std::snprintf(target, sizeof target, "<= %.2fx", row.target);
  } else {
    std::snprintf(target, sizeof target, "<= %g %s", row.target, row.unit.c_str());
  }
  char ratioText[32];
  if (measurable) {
    std::snprintf(ratioText, sizeof ratioText, "%.2fx", ratio);
  } else {
    std::snprintf(ratioText, sizeof ratioText, "unmeasurable");
  }
  const char* verdict = "-";
  if (row.target > 0 && row.ratioTarget) {
    // The unrounded ratio is compared, so 1.054 against a target of 1.05 prints as "1.05x" and is
    // still "MISSED".
    verdict = !measurable ? "unmeasurable" : ratio <= row.target ? "within" : "MISSED";
  } else if (row.target > 0) {
    verdict = row.figure <= row.target ? "within" : "MISSED";
  }
  std::printf("ROW\t%s\t%.3f %s\t%.3f %s\t%s\t%s\t%s\n", row.name.c_str(), row.figure,
              row.unit.c_str(), row.baseline, row.unit.c_str(), ratioText, target, verdict);
  std::fflush(stdout);
}

void Note(const std::string& text) {
  std::printf("NOTE\t%s\n", text.c_str());
  std::fflush(stdout);
}

LoopbackListeners::LoopbackListeners(int count) {
  for (int i = 0; i < count; ++i) {
    unsigned short port = 0;
    sockets_.push_back(e2e::ListenOnLoopback(0, &port, SOMAXCONN));
    ports_.push_back(port);
  }
  // Started last: Serve reads sockets_ without a lock, so the vector must be complete by now.
  thread_ = std::thread([this] { Serve(); });
}

LoopbackListeners::~LoopbackListeners() {
  // Closing a socket does not reliably wake a thread blocked on it under Wine, so the thread
  // polls and the sockets are closed after it has gone.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (SOCKET s : sockets_) closesocket(s);
}

void LoopbackListeners::Serve() {
  while (!stop_) {
    fd_set readable;
    FD_ZERO(&readable);
    for (SOCKET s : sockets_) FD_SET(s, &readable);
    // Waits at most 20 ms, which bounds how long the destructor's join takes to see stop_. The set
    // is rebuilt each turn because select overwrites it.
    timeval wait{0, 20000};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
    for (SOCKET s : sockets_) {
      if (!FD_ISSET(s, &readable)) continue;
      SOCKET client = accept(s, nullptr, nullptr);
      if (client != INVALID_SOCKET) closesocket(client);
    }
  }
}

std::vector<std::string> SampleLogLines(int count) {
  static const char* const kEvents[] = {": 启动软件", ": 网络通路",       ": 网络连接中断",
                                        ": 网络通路", ": 检测间隔设15秒", ": 关闭软件"};
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // A plausible walk through a year: day, hour, minute and second all vary in width.
    const int day = i / 300;
    char stamp[64];
    // Months are held to 28 days, so every date exists. For i = 8500, day is 28 and the stamp
    // reads "2024/2/1 5:14:40".
    std::snprintf(stamp, sizeof stamp, "2024/%d/%d %d:%02d:%02d", day / 28 % 12 + 1, day % 28 + 1,
                  i / 13 % 24, i / 7 % 60, i % 60);
    lines.push_back(std::string(stamp) + kEvents[i % 6]);
  }
  return lines;
}

void PlainWrite(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
  DWORD wrote = 0;
  // A short write counts as failure and skips the flush. The outcome is kept in ok so that the
  // handle is closed before anything is thrown.
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                  wrote == bytes.size() && FlushFileBuffers(h);
  CloseHandle(h);
  if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace dorvane::bench
