// End-to-end scenarios of a program started again: in the folder of a running copy, however that
// folder is spelled, it ends touching nothing; elsewhere, or after a copy that was killed, it
// runs as usual.
//
// Usage: e2e_edges [gtest flags] PATH\TO\Dorvane.exe RUNS_FOLDER win64|win32
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "foreign_rights.h"
#include "single_instance.h"
#include "scenario_support.h"
#include "second_start_support.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

// A start that may not run beside the folder's copy says why in a box under the application
// title, shows no window of its own, and ends with 0 once the box is answered.
void ExpectRefusedWithBox(const std::wstring& exe, const wchar_t* why) {
  Start later(exe);
  HWND shown = nullptr;
  Expect([&] { return (shown = FindProcessWindow(later.Pid(), L"#32770")) != nullptr; },
         "the box that says why the start ends", 30000);
  Box box;
  Expect([&] { return (box = DescribeBox(shown)).HasButton(IDOK); }, "its button");
  EXPECT_EQ(Show(box.text), Show(std::wstring(why)));
  EXPECT_EQ(Show(box.caption), Show(std::wstring(L"Dorvane呢网络通行检查软件")));
  EXPECT_EQ(later.Window(), nullptr) << "the start showed a window of its own";
  PostMessageW(shown, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(shown, IDOK)));
  DWORD code = 99;
  ASSERT_TRUE(later.Ended(10000, code)) << "the start did not end after its box";
  EXPECT_EQ(code, 0u);
}

// The folder is the same folder however its path is spelled: letters in another case, or the
// short names of its parts.
TEST(SecondStart, TheFolderSpelledOtherwiseIsTheSameFolder) {
  static const struct {
    const char* name;
    std::wstring (*spell)(const std::wstring&);
  } kCases[] = {{"upper case", &UpperCased}, {"short names", &ShortForm}};
  for (const auto& c : kCases) {
    Case(c.name, [&] {
      ScenarioFolder folder(g_runs, RunName(std::string(c.name) + " of a long folder name"));
      folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
      folder.Write("SetUp.ini", kQuietSetUp);
      App first(g_exe, folder);
      const std::wstring spelled = c.spell(folder.Path("Dorvane.exe"));
      ASSERT_NE(spelled, folder.Path("Dorvane.exe"));
      first.Tray(WM_LBUTTONDOWN);
      Expect([&] { return !first.MainVisible(); }, "the window to hide");
      Start later(spelled);
      ExpectHandedOver(later);
      Expect([&] { return first.MainVisible(); }, "the running copy's window to show", 10000);
      EXPECT_EQ(Log(first).size(), 1u);
    });
  }
}

// The folder's copy runs in another session (another user signed in, or the user's own session
// switched away), played by the driver holding the guard every session sees, as that user's copy
// makes it: the same user's rights, or another user's, which keep this user out. A start here
// cannot show that copy: it says why and what to do, and ends touching no file. Once the other
// copy is gone, the next start runs.
TEST(SecondStart, ACopyInAnotherSessionIsNamedAndNothingIsTouched) {
  ForeignRights foreign;
  static const struct {
    const char* name;
    bool anotherUser;
  } kCases[] = {{"the same user", false}, {"another user", true}};
  for (const auto& c : kCases) {
    Case(c.name, [&] {
      ScenarioFolder folder(g_runs, RunName(c.name));
      folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
      folder.Write("SetUp.ini", kQuietSetUp);
      const auto urlBytes = folder.Read("UrlList.dat");
      const std::wstring exe = folder.Path("Dorvane.exe");
      if (!CopyFileW(g_exe.c_str(), exe.c_str(), FALSE)) {
        throw DriverError("cannot copy the program");
      }
      HANDLE other = CreateMutexW(c.anotherUser ? foreign.Attributes() : nullptr, TRUE,
                                  EverySessionGuardName(exe).c_str());
      ASSERT_TRUE(other && GetLastError() != ERROR_ALREADY_EXISTS)
          << "the other session's guard could not be made";
      ExpectRefusedWithBox(exe, kOtherSessionText);
      if (HasFatalFailure()) return;
      EXPECT_EQ(folder.Read("UrlList.dat"), urlBytes);
      EXPECT_FALSE(folder.Exists("LogList.dat")) << "the start wrote the log";
      EXPECT_EQ(folder.Read("SetUp.ini"), std::string(kQuietSetUp))
          << "the start wrote its settings";
      ReleaseMutex(other);
      CloseHandle(other);
      App next(g_exe, folder);
      EXPECT_TRUE(next.MainVisible());
      EXPECT_EQ(Log(next).size(), 1u);
    });
  }
}

// A copy started "as administrator", or by another user with runas, in this session: its guard's
// rights keep this user out. The later start says so and ends touching no file: not even a whole
// temporary file left for a missing address list becomes the file.
TEST(SecondStart, ACopyWhoseGuardThisUserMayNotOpenIsNamedAndNothingIsTouched) {
  ForeignRights foreign;
  ScenarioFolder folder(g_runs, RunName());
  const std::vector<std::string> urls = {ClosedLoopbackUrl()};
  folder.Write("~Dorvane-00C0FFEE-whole-UrlList.dat", JoinCrLf(urls));
  folder.Write("SetUp.ini", kQuietSetUp);
  const std::wstring exe = folder.Path("Dorvane.exe");
  if (!CopyFileW(g_exe.c_str(), exe.c_str(), FALSE)) throw DriverError("cannot copy the program");
  HANDLE other = CreateMutexW(foreign.Attributes(), TRUE, InstanceGuardName(exe).c_str());
  ASSERT_TRUE(other && GetLastError() != ERROR_ALREADY_EXISTS) << "the guard could not be made";
  ExpectRefusedWithBox(exe, kShutOutText);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(folder.Exists("UrlList.dat")) << "the start made the address list";
  EXPECT_FALSE(folder.Exists("LogList.dat")) << "the start wrote the log";
  EXPECT_EQ(folder.Read("SetUp.ini"), std::string(kQuietSetUp)) << "the start wrote its settings";
  ReleaseMutex(other);
  CloseHandle(other);
  // With that copy gone, the next start runs, and reads the address list the temporary held.
  App next(g_exe, folder);
  EXPECT_TRUE(next.MainVisible());
  EXPECT_EQ(next.Items(ids::ListBox1), Wide(urls));
}

// Copies in different folders have files of their own and run side by side.
TEST(SecondStart, CopiesInOtherFoldersRunSideBySide) {
  ScenarioFolder one(g_runs, RunName("one"));
  ScenarioFolder two(g_runs, RunName("two"));
  for (const ScenarioFolder* folder : {&one, &two}) {
    folder->Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
    folder->Write("SetUp.ini", kQuietSetUp);
  }
  App first(g_exe, one);
  App second(g_exe, two);
  EXPECT_TRUE(first.MainVisible() && second.MainVisible());
  EXPECT_TRUE(first.Running() && second.Running());
  EXPECT_EQ(Log(first).size(), 1u);
  EXPECT_EQ(Log(second).size(), 1u);
}

// A copy that was killed (or crashed) leaves no guard behind: the next start runs.
TEST(SecondStart, AKilledCopyLeavesNoGuard) {
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
  folder.Write("SetUp.ini", kQuietSetUp);
  {
    App first(g_exe, folder);
    first.Kill();
    ASSERT_FALSE(first.Running());
  }
  App again(g_exe, folder);
  EXPECT_TRUE(again.MainVisible());
  EXPECT_EQ(Log(again).size(), 1u);
}

// Two starts at the same moment in one folder: one runs, the other hands over to it, also when
// it comes while the first is still making its window. Only the one that ran writes the files.
TEST(SecondStart, TwoStartsAtOnceMakeOneCopy) {
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
  folder.Write("SetUp.ini", kQuietSetUp);
  const std::wstring exe = folder.Path("Dorvane.exe");
  if (!CopyFileW(g_exe.c_str(), exe.c_str(), FALSE)) throw DriverError("cannot copy the program");
  {
    Start a(exe);
    Start b(exe);
    Expect([&] { return (a.Window() != nullptr) != (b.Window() != nullptr); },
           "one window of the two starts", 30000);
    const Start& runs = a.Window() ? a : b;
    const Start& ends = a.Window() ? b : a;
    ExpectHandedOver(ends);
    ASSERT_TRUE(runs.Running());
    HWND main = runs.Window();
    ASSERT_NE(main, nullptr);

    // The copy that runs is closed as the user closes it.
    if (!PostMessageW(main, WM_CLOSE, 0, 0)) throw DriverError("posting WM_CLOSE");
    HWND question = nullptr;
    Expect([&] { return (question = FindProcessWindow(runs.Pid(), L"#32770")) != nullptr; },
           "the exit question");
    Box box;
    Expect([&] { return (box = DescribeBox(question)).HasButton(IDYES); }, "its buttons");
    EXPECT_EQ(Show(box.text), Show(kExitQuestion));
    PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(question, IDYES)));
    DWORD code = 0;
    ASSERT_TRUE(runs.Ended(10000, code)) << "the copy that ran did not end";
  }
  // One run's lines in the log, which the next start shows before its own.
  App next(g_exe, folder);
  const auto log = Log(next);
  ASSERT_EQ(log.size(), 3u) << Show(log);
  EXPECT_TRUE(IsLogLine(log[0], kStarted)) << Show(log[0]);
  EXPECT_TRUE(IsLogLine(log[1], kClosed)) << Show(log[1]);
  EXPECT_TRUE(IsLogLine(log[2], kStarted)) << Show(log[2]);
}

}  // namespace
}  // namespace dorvane::e2e
