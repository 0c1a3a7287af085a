// Checks of the driver itself, which start no program. The driver is x86-64 whichever build it
// drives, so these run once, under the x86-64 build's name (tests/e2e/CMakeLists.txt).
#include "driver.h"
#include "scenario_support.h"

#include <wininet.h>

#include <gtest/gtest.h>

namespace dorvane::e2e {
namespace {

TEST(Harness, ResponderFlipsReachability) {
  HttpResponder http;
  const std::string url = http.Url();
  auto reachable = [](const std::string& address) {
    return InternetCheckConnectionA(address.c_str(), FLAG_ICC_FORCE_CONNECTION, 0) != FALSE;
  };
  EXPECT_TRUE(reachable(url));
  http.Stop();
  EXPECT_FALSE(reachable(url));
  http.Start();
  EXPECT_EQ(http.Url(), url) << "the responder must come back on the same port";
  EXPECT_TRUE(reachable(url));
  EXPECT_FALSE(reachable(ClosedLoopbackUrl()));
}

TEST(Harness, LogLinesAndFiles) {
  const SYSTEMTIME now{2026, 1, 4, 1, 0, 0, 30, 0};  // 2026/1/1 0:00:30, a Thursday
  static const struct {
    const wchar_t* line;
    bool ok;
  } kLines[] = {
      {L"2026/1/1 0:00:29: 启动软件", true},
      {L"2026/1/1: 启动软件", true},  // midnight: the date alone
      {L"2025/12/31 23:59:59: 启动软件", true},
      {L"2026/1/1 0:00:00: 启动软件", false},   // midnight keeps no time
      {L"2026/1/1 00:00:29: 启动软件", false},  // no leading zero on the hour
      {L"2026/01/1 0:00:29: 启动软件", false},
      {L"2026/1/1 0:0:29: 启动软件", false},
      {L"2026/1/1 0:00:29: 启动软件 ", false},
      {L"2026/1/1 0:00:29: 关闭软件", false},
      {L"2026/2/1 0:00:29: 启动软件", false},  // a month out
      {L"2026/1/1 1:00:29: 启动软件", false},  // an hour out
      {L": 启动软件", false},
  };
  for (const auto& c : kLines) EXPECT_EQ(IsLogLine(c.line, kStarted, now), c.ok) << Show(c.line);

  static const struct {
    const char* bytes;
    size_t lines;  // SIZE_MAX: not a text list file of CR LF lines
  } kFiles[] = {
      {"", 0},         {"a\r\n", 1},           {"a\r\n\r\nb\r\n", 3},
      {"a", SIZE_MAX}, {"a\nb\r\n", SIZE_MAX}, {"a\r\rb\r\n", SIZE_MAX},
  };
  for (const auto& c : kFiles) {
    auto lines = SplitCrLf(c.bytes);
    EXPECT_EQ(lines ? lines->size() : SIZE_MAX, c.lines) << c.bytes;
  }
}

}  // namespace
}  // namespace dorvane::e2e
