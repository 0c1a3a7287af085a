// The program on a Windows whose language for non-Unicode programs is not Chinese: its texts and
// files are code page 936 all the same. Under Wine a program started in the Unix locale C.UTF-8
// gets the ANSI code page 1252, as such a Windows gives.
//
// Usage: e2e_code_page [gtest flags] PATH\TO\Dorvane.exe RUNS_FOLDER win64|win32, in the locale
// C.UTF-8 (DORVANE_WINE_LOCALE; the build sets it for these tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "driver_support.h"
#include "remote_memory.h"
#include "scenario_support.h"
// After the Windows headers the driver brings in.
#include <commctrl.h>

#include "ui/control_ids.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

// A toolbar button's caption, read into the program's own memory as the toolbar answers it.
std::wstring ToolbarCaption(const App& app, int command) {
  HWND toolbar = app.Control(ids::ToolBar1);
  wchar_t text[64] = {};
  RemoteBuffer remote(app.Pid(), sizeof text);
  const LRESULT length =
      SendWaiting(toolbar, TB_GETBUTTONTEXTW, static_cast<WPARAM>(command),
                  reinterpret_cast<LPARAM>(remote.Address()), "TB_GETBUTTONTEXTW");
  if (length <= 0 || length >= 64 || !remote.Read(text, sizeof text))
    throw DriverError("no caption of toolbar button " + std::to_string(command));
  return std::wstring(text, static_cast<size_t>(length));
}

// Shows its captions, reads and writes the log, and takes a typed Chinese address into
// UrlList.dat in code page 936, while the system's ANSI code page is 1252. Alone: its locale
// replaces the regional settings every program on the desktop reads.
TEST(CodePage, TextsAndFilesAreCodePage936UnderAWesternCodePage) {
  ScenarioFolder folder(g_runs, RunName());
  const std::string url = ClosedLoopbackUrl();
  const std::wstring earlier = L"2025/1/2 3:04:05: 网络连接中断";
  folder.Write("UrlList.dat", JoinCrLf({url}));
  folder.Write("LogList.dat", JoinCrLf({ToAnsi(earlier)}));
  folder.Write("SetUp.ini", kQuietSetUp);
  // A Wine program takes its code page from the Unix locale it starts in, and the program starts
  // in the driver's.
  ASSERT_EQ(GetACP(), 1252u) << "the driver runs in code page " << GetACP()
                             << ", not 1252: run it with DORVANE_WINE_LOCALE=C.UTF-8";
  App app(g_exe, folder);

  // The start line is in the regional settings of the locale LANG gives, the United States':
  // the sign that the program runs under it, and its code page 1252, rather than the driver's.
  const auto log = Log(app);
  ASSERT_EQ(log.size(), 2u) << Show(log);
  EXPECT_EQ(Show(log[0]), Show(earlier));
  ASSERT_TRUE(log[1].size() > kStarted.size() &&
              log[1].compare(log[1].size() - kStarted.size(), kStarted.size(), kStarted) == 0)
      << Show(log[1]);
  ASSERT_LE(log[1].find(L'/'), 2u)
      << "not a United States date (month/day/year): the program did not get LANG=C.UTF-8: "
      << Show(log[1]);

  EXPECT_EQ(Show(App::Text(app.Main())), Show(L"Dorvane网络通行检查软件"));
  EXPECT_EQ(Show(App::Text(FindProcessWindow(app.Pid(), L"TApplication"))), Show(kAppTitle));
  EXPECT_EQ(Show(app.Text(ids::Panel2)), Show(kUnchecked));
  EXPECT_EQ(Show(app.Text(ids::GroupBox1)), Show(L"检测情况"));
  EXPECT_EQ(Show(app.Text(ids::Label1)), Show(L"删除URL请在列表中双击！"));
  EXPECT_EQ(Show(app.Text(ids::Button2)), Show(L"添加"));
  // A list's text is its name for screen readers.
  EXPECT_EQ(Show(app.Text(ids::ListBox1)), Show(L"地址列表"));
  EXPECT_EQ(Show(ToolbarCaption(app, ids::ToolButton1)), Show(L"检测"));
  EXPECT_EQ(Show(ToolbarCaption(app, ids::ToolButton6)), Show(L"退出"));

  // Typed as the keyboard's characters arrive: posted, through the program's message loop.
  app.Command(ids::ToolButton7);
  Expect([&] { return app.Visible(ids::Edit1); }, "the settings page");
  const std::wstring typed = FromUtf8(url.substr(7)) + L"/网络检测";
  HWND edit = app.Control(ids::Edit1);
  for (wchar_t c : typed) Must(PostMessageW(edit, WM_CHAR, c, 1) != 0, "posting WM_CHAR");
  Expect([&] { return app.Text(ids::Edit1) == typed; }, "the typed address in the field");
  app.PressEnter(ids::Edit1);
  Expect([&] { return app.Items(ids::ListBox1).size() == 2; }, "the address to be added");
  const std::wstring added = L"http://" + typed;
  EXPECT_EQ(Show(app.Items(ids::ListBox1).back()), Show(added));

  const auto shownLog = Log(app);
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  EXPECT_TRUE(app.WaitExit()) << "the program still runs after the exit was confirmed";
  EXPECT_EQ(folder.Read("UrlList.dat").value_or("<missing>"), JoinCrLf({url, ToAnsi(added)}));
  const auto lines = FileLines(folder, "LogList.dat");
  ASSERT_EQ(lines.size(), shownLog.size() + 1);
  EXPECT_EQ(lines[0], ToAnsi(earlier)) << "the earlier line is not kept byte for byte";
  for (size_t i = 1; i < shownLog.size(); ++i)
    EXPECT_EQ(Show(FromAnsi(lines[i])), Show(shownLog[i]));
  EXPECT_TRUE(lines.back().size() > ToAnsi(kClosed).size() &&
              lines.back().substr(lines.back().size() - ToAnsi(kClosed).size()) == ToAnsi(kClosed))
      << Show(FromAnsi(lines.back()));
}

}  // namespace
}  // namespace dorvane::e2e
