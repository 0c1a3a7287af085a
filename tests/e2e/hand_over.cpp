// End-to-end scenario of a second start in the folder of a running copy hidden in the
// notification area: the running copy comes to the front, which needs the desktop to itself.
//
// Usage: e2e_hand_over [gtest flags] PATH\TO\Dorvane.exe RUNS_FOLDER win64|win32
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "scenario_support.h"
#include "second_start_support.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

// The user hides the window in the notification area, adds nothing, and starts the program
// again from its folder: the running copy comes to the front with the address the user added,
// the later start ends, and neither a file nor the log changes; the running copy's exit then
// saves everything of its run.
TEST(SecondStart, HandsOverToTheRunningCopy) {
  ScenarioFolder folder(g_runs, RunName());
  const std::vector<unsigned short> ports = ClosedLoopbackPorts(2);
  const std::vector<std::string> urls = {LoopbackUrl(ports[0])};
  const std::string added = LoopbackUrl(ports[1]);
  folder.Write("UrlList.dat", JoinCrLf(urls));
  folder.Write("SetUp.ini", kQuietSetUp);
  App first(g_exe, folder);
  first.Command(ids::ToolButton7);
  Expect([&] { return first.Visible(ids::Button2); }, "the settings page");
  first.SetText(ids::Edit1, FromUtf8(added.substr(7)));
  first.Click(ids::Button2);
  Expect([&] { return first.Items(ids::ListBox1).size() == 2; }, "the address to be added");
  first.Tray(WM_LBUTTONDOWN);
  Expect([&] { return !first.MainVisible(); }, "the window to hide in the notification area");
  const auto log = Log(first);
  ASSERT_EQ(log.size(), 1u) << Show(log);
  const auto urlBytes = folder.Read("UrlList.dat");
  ASSERT_FALSE(folder.Exists("LogList.dat"));

  Start later(folder.Path("Dorvane.exe"));
  ExpectHandedOver(later);
  Expect([&] { return first.MainVisible(); }, "the running copy's window to show", 10000);
  Expect([&] { return GetForegroundWindow() == first.Main(); },
         "the running copy's window to come to the front");
  first.Settle();
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(first.Main(), nullptr), &thread));
  EXPECT_TRUE(thread.hwndFocus && IsChild(first.Main(), thread.hwndFocus))
      << "the keyboard focus is not in the window";
  EXPECT_TRUE(first.TrayIconPresent());
  EXPECT_EQ(Log(first), log) << "the later start added a log line";
  EXPECT_EQ(first.Items(ids::ListBox1), Wide({urls[0], added}));
  EXPECT_EQ(folder.Read("UrlList.dat"), urlBytes);
  EXPECT_FALSE(folder.Exists("LogList.dat")) << "the later start wrote the log";

  first.Command(ids::ToolButton6);
  AnswerExit(first, IDYES);
  ASSERT_TRUE(first.WaitExit());
  EXPECT_EQ(folder.Read("UrlList.dat"), JoinCrLf({urls[0], added}));
  const auto saved = SplitCrLf(folder.Read("LogList.dat").value_or(""));
  ASSERT_TRUE(saved && saved->size() == 2) << "LogList.dat: " << (saved ? saved->size() : 0);
  EXPECT_TRUE(IsLogLine((*saved)[0], ToAnsi(kStarted)));
  EXPECT_TRUE(IsLogLine((*saved)[1], ToAnsi(kClosed)));
}

}  // namespace
}  // namespace dorvane::e2e
