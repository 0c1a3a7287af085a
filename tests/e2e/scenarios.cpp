// End-to-end scenarios: each starts the real Dorvane.exe in a folder of its own, with an
// address list that names only loopback ports, drives its window like a person would and checks
// what it shows and the bytes it leaves on disk.
//
// Usage: e2e_scenarios [gtest flags] PATH\TO\Dorvane.exe RUNS_FOLDER
#include "driver.h"
#include "scenario_support.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include "ui/control_ids.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

// Runs a check pass with the toolbar's "检测" and waits until it is over.
void CheckNow(const App& app) { app.Send(ids::ToolButton1); }

// After an exit the user confirmed: the process ends, UrlList.dat holds `urls` and LogList.dat
// holds the log as it was shown, then the close line, each line ended by CR LF.
void ExpectSavedAtExit(const App& app, const ScenarioFolder& folder,
                       const std::vector<std::string>& urls,
                       const std::vector<std::wstring>& shownLog) {
  EXPECT_TRUE(app.WaitExit()) << "the program still runs after the exit was confirmed";
  EXPECT_EQ(folder.Read("UrlList.dat").value_or("<missing>"), JoinCrLf(urls));
  auto bytes = folder.Read("LogList.dat");
  ASSERT_TRUE(bytes.has_value()) << "LogList.dat was not written";
  auto lines = SplitCrLf(*bytes);
  ASSERT_TRUE(lines.has_value()) << "LogList.dat is not CR LF lines: " << *bytes;
  ASSERT_EQ(lines->size(), shownLog.size() + 1) << Show(Wide(*lines));
  for (size_t i = 0; i < shownLog.size(); ++i) EXPECT_EQ(FromAnsi((*lines)[i]), shownLog[i]);
  EXPECT_TRUE(IsLogLine(FromAnsi(lines->back()), kClosed)) << Show(FromAnsi(lines->back()));
}

// ---------------------------------------------------------------------------------------------
// The harness itself

// Toolbar and tab places are answered only into the caller's buffer, which must lie in the
// program's own memory: that has to reach the emulated i686 program as well. Each rectangle
// must be a real place inside its control, and the buttons and tabs must lie side by side.
TEST(Harness, ToolbarAndTabPlacesReadFromTheProgramsMemory) {
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
  App app(g_exe, folder);
  struct Strip {
    int control;
    UINT message;
    std::vector<WPARAM> items;
  };
  const Strip strips[] = {
      {ids::ToolBar1,
       TB_GETRECT,
       {ids::ToolButton1, ids::ToolButton9, ids::ToolButton7, ids::ToolButton4, ids::ToolButton6}},
      {ids::PageControl1, TCM_GETITEMRECT, {0, 1}},
  };
  for (const auto& strip : strips) {
    SCOPED_TRACE("control " + std::to_string(strip.control));
    HWND control = app.Control(strip.control);
    RECT client{};
    ASSERT_TRUE(GetClientRect(control, &client));
    LONG left = -1;
    for (WPARAM item : strip.items) {
      SCOPED_TRACE("item " + std::to_string(item));
      const RECT r = app.RemoteRect(control, strip.message, item);
      EXPECT_LT(r.left, r.right);
      EXPECT_LT(r.top, r.bottom);
      EXPECT_GE(r.left, left) << "not to the right of the one before";
      EXPECT_GE(r.top, client.top);
      EXPECT_LE(r.right, client.right);
      EXPECT_LE(r.bottom, client.bottom);
      left = r.right - 1;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Start and exit

TEST(Scenario, FirstRunShowsDefaultsAndExitSavesBothFiles) {
  HttpResponder http;
  ScenarioFolder folder(g_runs, RunName());
  const std::vector<std::string> urls = {http.Url(), ClosedLoopbackUrl()};
  folder.Write("UrlList.dat", JoinCrLf(urls));
  App app(g_exe, folder);

  EXPECT_EQ(ClassName(GetWindow(app.Main(), GW_OWNER)), L"TApplication");
  EXPECT_EQ(Show(App::Text(app.Main())), Show(kMainCaption));
  EXPECT_EQ(app.Items(ids::ListBox1), Wide(urls));
  EXPECT_TRUE(app.Items(ids::ListBox2).empty());
  EXPECT_EQ(Show(app.Text(ids::Panel2)), Show(kUnchecked));
  EXPECT_EQ(Show(app.Text(ids::SpinEdit1)), "15");
  EXPECT_FALSE(app.Enabled(ids::Button1)) << "Apply is enabled right after start";
  EXPECT_TRUE(app.Visible(ids::TabSheet2)) << "the log page is not the one shown";
  const auto log = Log(app);
  ASSERT_EQ(log.size(), 1u) << Show(log);
  EXPECT_TRUE(IsLogLine(log[0], kStarted)) << Show(log[0]);
  EXPECT_FALSE(folder.Exists("SetUp.ini"));
  EXPECT_TRUE(app.TrayIconPresent()) << "no notification-area icon after start";

  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ExpectSavedAtExit(app, folder, urls, log);
  EXPECT_FALSE(folder.Exists("SetUp.ini")) << "only Apply writes the settings file";
}

// The exit question, asked from the toolbar or from the close box: No keeps the program, its
// window, its icon and its log as they were and writes nothing; a Yes asked the same way
// afterwards still ends it, saves both files and takes the icon away.
TEST(Scenario, ExitAnsweredNoKeepsRunningAndALaterYesEndsIt) {
  static const struct {
    const char* name;
    bool closeBox;
  } kWays[] = {{"toolbar", false}, {"close box", true}};
  for (const auto& w : kWays) {
    Case(w.name, [&] {
      ScenarioFolder folder(g_runs, RunName(w.name));
      const std::vector<std::string> urls = {ClosedLoopbackUrl()};
      folder.Write("UrlList.dat", JoinCrLf(urls));
      App app(g_exe, folder);
      ASSERT_TRUE(app.TrayIconPresent());
      const auto log = Log(app);
      auto askExit = [&] {
        if (w.closeBox)
          app.Close();
        else
          app.Command(ids::ToolButton6);
      };

      askExit();
      AnswerExit(app, IDNO);
      app.Settle();
      EXPECT_TRUE(app.Running());
      EXPECT_TRUE(app.MainVisible());
      EXPECT_TRUE(app.Boxes().empty());
      EXPECT_EQ(Log(app), log) << "answering No changed the log";
      EXPECT_TRUE(app.TrayIconPresent()) << "answering No removed the icon";
      EXPECT_FALSE(folder.Exists("LogList.dat"));

      askExit();
      AnswerExit(app, IDYES);
      ExpectSavedAtExit(app, folder, urls, log);
      EXPECT_FALSE(app.TrayIconPresent()) << "the icon outlived the program";
    });
  }
}

// Windows asks the window whether it may end the session; the program asks the user. An
// installer or update closing programs through the restart manager, and a critical shut-down,
// may have nobody to answer: the program allows the end without a question.
TEST(Scenario, SessionEndAsksAndSavesOnYes) {
  static const struct {
    const char* name;
    int answer;  // 0: no question is asked
    LPARAM how;  // the session end's lParam
  } kCases[] = {{"no", IDNO, 0},
                {"yes, shut-down", IDYES, 0},
                {"yes, log-off", IDYES, static_cast<LPARAM>(ENDSESSION_LOGOFF)},
                {"the restart manager closing the program", 0, ENDSESSION_CLOSEAPP},
                {"critical", 0, static_cast<LPARAM>(ENDSESSION_CRITICAL)}};
  for (const auto& c : kCases) {
    Case(c.name, [&] {
      ScenarioFolder folder(g_runs, RunName(c.name));
      const std::vector<std::string> urls = {ClosedLoopbackUrl()};
      folder.Write("UrlList.dat", JoinCrLf(urls));
      App app(g_exe, folder);
      const auto log = Log(app);

      const LRESULT allowed =
          c.answer ? QueryEndSession(app, c.how, c.answer)
                   : SendWaiting(app.Main(), WM_QUERYENDSESSION, 0, c.how, "WM_QUERYENDSESSION");
      if (!c.answer) {
        EXPECT_TRUE(app.Boxes().empty()) << "a question was asked";
      }
      if (c.answer == IDNO) {
        EXPECT_EQ(allowed, 0) << "No must refuse the end of the session";
        app.Settle();
        EXPECT_TRUE(app.Running());
        EXPECT_TRUE(app.MainVisible());
        EXPECT_EQ(Log(app), log);
        return;
      }
      EXPECT_NE(allowed, 0) << "Yes must allow the end of the session";
      // The program may end inside its handler, before it answers: that is allowed.
      DWORD_PTR ignored = 0;
      if (!SendMessageTimeoutW(app.Main(), WM_ENDSESSION, TRUE, c.how, SMTO_NORMAL, Deadline(15000),
                               &ignored)) {
        ASSERT_TRUE(app.WaitExit()) << "the program did not handle WM_ENDSESSION";
      }
      // The program saves and then ends by itself; nothing is left to Windows to stop.
      ExpectSavedAtExit(app, folder, urls, log);
    });
  }
}

// A failed save (export, Apply, exit) is reported by the error report and the program runs on;
// once the obstacle is gone, the next exit saves normally.
TEST(Scenario, FailedSavesAreReportedAndTheProgramRunsOn) {
  ScenarioFolder folder(g_runs, RunName());
  const std::vector<std::string> urls = {ClosedLoopbackUrl()};
  folder.Write("UrlList.dat", JoinCrLf(urls));
  // Wine runs as root here, so permissions cannot stop a write. A folder in place of the
  // settings file can, and so can another program holding a file open: a save cannot replace
  // it. (A folder in place of the export's file would not do: the save dialog would open it
  // instead of returning it.)
  folder.Write("blocked.txt", "another program's\r\n");
  folder.MakeDirectory("SetUp.ini");
  App app(g_exe, folder);
  const auto log = Log(app);
  HeldOpen heldExport(folder, "blocked.txt");
  HeldOpen heldUrls(folder, "UrlList.dat");

  // Export onto a folder.
  app.Command(ids::N4);
  Box dialog = app.WaitBoxTitled(kSaveTitle);
  app.SaveAs(dialog, folder.Path("blocked.txt"));
  Box error = app.WaitBox();
  ExpectErrorReport(error, L"Cannot create file");
  app.Answer(error, IDOK);
  app.Settle();
  EXPECT_TRUE(app.Running());
  EXPECT_EQ(Log(app), log);

  // Apply while the settings file cannot be written: reported, nothing logged, Apply stays on.
  app.Command(ids::ToolButton7);
  Expect([&] { return app.Visible(ids::SpinEdit1); }, "the settings page");
  EXPECT_EQ(Show(app.Text(ids::SpinEdit1)), "15") << "an unreadable SetUp.ini gives 15";
  app.SetText(ids::SpinEdit1, L"20");
  Expect([&] { return app.Enabled(ids::Button1); }, "a change to enable Apply");
  app.Click(ids::Button1);
  error = app.WaitBox();
  ExpectErrorReport(error, L"Unable to write to ");
  app.Answer(error, IDOK);
  app.Settle();
  EXPECT_EQ(Log(app), log) << "a failed Apply logged a line";
  EXPECT_TRUE(app.Enabled(ids::Button1)) << "a failed Apply disabled the button";

  // Exit while the address list cannot be written.
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  error = app.WaitBox();
  ExpectErrorReport(error, L"Cannot create file");
  app.Answer(error, IDOK);
  app.Settle();
  EXPECT_TRUE(app.Running()) << "a failed save at exit must not end the program";
  EXPECT_TRUE(app.MainVisible());
  EXPECT_EQ(Log(app), log) << "no close line after a failed address save";
  // The log is saved all the same, without the close line.
  EXPECT_EQ(FileLines(folder, "LogList.dat"), ToAnsi(log));
  EXPECT_EQ(folder.Read("UrlList.dat").value_or(""), JoinCrLf(urls));

  EXPECT_EQ(folder.Read("blocked.txt").value_or(""), "another program's\r\n");
  heldUrls.Release();
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ExpectSavedAtExit(app, folder, urls, log);
}

// ---------------------------------------------------------------------------------------------
// Check pass and status

TEST(Scenario, StatusFollowsReachabilityAndLogsOnlyChanges) {
  HttpResponder http;
  ScenarioFolder folder(g_runs, RunName());
  // Only the last address can ever answer, and that is enough.
  const std::vector<std::string> urls = {ClosedLoopbackUrl(), http.Url()};
  folder.Write("UrlList.dat", JoinCrLf(urls));
  App app(g_exe, folder);

  static const struct {
    bool serving;
    const wchar_t* banner;
    const wchar_t* lastRow;
    const wchar_t* logged;  // nullptr: the outcome did not change, nothing is logged
  } kSteps[] = {
      {true, L"网络通路", L"地址通路", L": 网络通路"},
      {true, L"网络通路", L"地址通路", nullptr},
      {false, L"网络连接中断", L"地址连接断开！", L": 网络连接中断"},
      {false, L"网络连接中断", L"地址连接断开！", nullptr},
      {true, L"网络通路", L"地址通路", L": 网络通路"},
  };
  size_t lines = 1;
  int step = 0;
  for (const auto& s : kSteps) {
    SCOPED_TRACE("step " + std::to_string(step++));
    if (s.serving)
      http.Start();
    else
      http.Stop();
    CheckNow(app);
    EXPECT_EQ(app.Items(ids::ListBox2), (std::vector<std::wstring>{kRowDown, s.lastRow}));
    EXPECT_EQ(Show(app.Text(ids::Panel2)), Show(s.banner));
    const auto log = Log(app);
    if (s.logged) ++lines;
    ASSERT_EQ(log.size(), lines) << Show(log);
    if (s.logged) {
      EXPECT_TRUE(IsLogLine(log.back(), s.logged)) << Show(log.back());
    }
  }
  EXPECT_TRUE(app.Boxes().empty());
}

// With the shortest interval the timer runs the first pass by itself, ten seconds after start.
TEST(Scenario, TimerRunsTheFirstPass) {
  HttpResponder http;
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({http.Url()}));
  folder.Write("SetUp.ini", "[TimeSet]\r\ntime=10\r\n");
  const ULONGLONG started = GetTickCount64();
  App app(g_exe, folder);
  EXPECT_EQ(Show(app.Text(ids::Panel2)), Show(kUnchecked));
  // Not before the interval, and before a second one could have passed: a first tick that
  // waited for two intervals fails. The wait is long enough to say how late a late tick came,
  // and stretched for an emulated build; the limit is the program's own on every build.
  Expect([&] { return app.Text(ids::Panel2) == kBannerUp; }, "the first tick", 40000);
  const ULONGLONG tickedAfter = GetTickCount64() - started;
  EXPECT_GE(tickedAfter, 9000u) << "the first pass came before the interval";
  EXPECT_LT(tickedAfter, 20000u) << "the first pass came " << tickedAfter
                                 << " ms after the start, after a second interval";
  EXPECT_EQ(app.Items(ids::ListBox2), std::vector<std::wstring>{kRowUp});
  const auto log = Log(app);
  ASSERT_EQ(log.size(), 2u) << Show(log);
  EXPECT_TRUE(IsLogLine(log[1], kWentUp)) << Show(log[1]);
}

TEST(Scenario, AboutBoxShowsTheNotesAndCloses) {
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
  App app(g_exe, folder);
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE("showing " + std::to_string(showing));
    app.Command(ids::ToolButton4);
    Box about = app.WaitBoxTitled(L"About");
    EXPECT_EQ(about.className, L"TAboutBox");
    const std::wstring notes = App::Text(GetDlgItem(about.hwnd, ids::AboutMemo1));
    EXPECT_EQ(notes.rfind(L"背景：\r\n    鉴于需要监控网站通行情况，特此制作。\r\n\r\n功能：", 0),
              0u)
        << Show(notes);
    EXPECT_NE(notes.find(L"击状态区图标显示窗口。"), std::wstring::npos) << Show(notes);
    EXPECT_EQ(Show(App::Text(GetDlgItem(about.hwnd, ids::AboutProductName))),
              Show(L"Dorvane原创软件"));
    app.AnswerByText(about, L"关闭");
    app.Settle();
    EXPECT_TRUE(IsWindow(about.hwnd)) << "the About box is made once and kept";
    EXPECT_TRUE(app.Boxes().empty());
  }
  EXPECT_TRUE(app.Running());
}

// ---------------------------------------------------------------------------------------------
// Address list

// Adding with the button warns above six entries, with Enter in the field above four; every
// entry is "http://" and the trimmed text, and the list reaches UrlList.dat at exit.
TEST(Scenario, AddWarnsAboveTheLimitAndTrims) {
  static const struct {
    const char* name;
    bool enter;
    size_t warnFrom;
  } kCases[] = {{"button", false, 7}, {"enter", true, 5}};
  for (const auto& c : kCases) {
    Case(c.name, [&] {
      ScenarioFolder folder(g_runs, RunName(c.name));
      std::vector<std::string> urls = {ClosedLoopbackUrl(), ClosedLoopbackUrl()};
      folder.Write("UrlList.dat", JoinCrLf(urls));
      App app(g_exe, folder);
      app.Command(ids::ToolButton7);
      Expect([&] { return app.Visible(ids::Edit1); }, "the settings page");

      for (size_t n = urls.size() + 1; n <= c.warnFrom + 1; ++n) {
        SCOPED_TRACE("entry " + std::to_string(n));
        // Blanks and tabs around the text go; the last entry is typed blank and adds the prefix.
        const bool last = n == c.warnFrom + 1;
        const std::string host = last ? "" : "127.0.0.1:" + std::to_string(n);
        app.SetText(ids::Edit1, last ? L"  \t " : L" \t" + FromUtf8(host) + L"  ");
        if (c.enter)
          app.PressEnter(ids::Edit1);
        else
          app.Click(ids::Button2);
        urls.push_back("http://" + host);
        Expect([&] { return app.Items(ids::ListBox1).size() == n; }, "the entry to be added");
        app.Settle();
        if (n >= c.warnFrom) {
          Box box = app.WaitBox();
          EXPECT_EQ(Show(box.text), Show(kTooMany));
          EXPECT_EQ(Show(box.caption), Show(kAppTitle));
          EXPECT_FALSE(box.hasIcon);
          app.AnswerByText(box, L"OK");
        } else {
          EXPECT_TRUE(app.Boxes().empty()) << "a warning below the limit";
        }
        EXPECT_EQ(app.Text(ids::Edit1), L"") << "the field is not emptied";
      }
      EXPECT_EQ(app.Items(ids::ListBox1), Wide(urls));
      EXPECT_TRUE(app.Items(ids::ListBox2).empty()) << "adding must not add status rows";

      const auto log = Log(app);
      app.Command(ids::ToolButton6);
      AnswerExit(app, IDYES);
      ExpectSavedAtExit(app, folder, urls, log);
    });
  }
}

// Selections mirror between the address list and the status column; a double click asks, and
// only Yes deletes the address together with its status row.
TEST(Scenario, DeleteAsksAndRemovesTheStatusRowToo) {
  HttpResponder http;
  ScenarioFolder folder(g_runs, RunName());
  const std::string a = http.Url(), b = ClosedLoopbackUrl(), c = http.Url() + "c";
  folder.Write("UrlList.dat", JoinCrLf({a, b, c}));
  App app(g_exe, folder);
  CheckNow(app);
  ASSERT_EQ(app.Items(ids::ListBox2), (std::vector<std::wstring>{kRowUp, kRowDown, kRowUp}));

  app.MouseDownOnItem(ids::ListBox1, 1);
  EXPECT_EQ(app.Selected(ids::ListBox1), 1);
  EXPECT_EQ(app.Selected(ids::ListBox2), 1) << "the status column does not follow";
  app.MouseDownOnItem(ids::ListBox2, 2);
  EXPECT_EQ(app.Selected(ids::ListBox2), 2);
  EXPECT_EQ(app.Selected(ids::ListBox1), 2) << "the address list does not follow";

  static const struct {
    int answer;
    std::vector<std::string> addresses;
    std::vector<const wchar_t*> rows;
  } kCases[] = {
      {IDNO, {a, b, c}, {L"地址通路", L"地址连接断开！", L"地址通路"}},
      {IDYES, {a, c}, {L"地址通路", L"地址通路"}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.answer == IDYES ? "yes" : "no");
    app.DoubleClickItem(ids::ListBox1, 1);
    Box box = app.WaitBox();
    ExpectQuestion(box, kDeleteQuestion, L"清除");
    app.Answer(box, k.answer);
    app.Settle();
    EXPECT_EQ(app.Items(ids::ListBox1), Wide(k.addresses));
    EXPECT_EQ(app.Items(ids::ListBox2), std::vector<std::wstring>(k.rows.begin(), k.rows.end()));
  }
  EXPECT_TRUE(app.Boxes().empty());
  EXPECT_EQ(folder.Read("UrlList.dat").value_or(""), JoinCrLf({a, b, c}))
      << "deleting must not write the file";

  const auto log = Log(app);
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ExpectSavedAtExit(app, folder, {a, c}, log);
}

// ---------------------------------------------------------------------------------------------
// Interval

// The stored interval is read with its default and range; Apply stores, logs and disables.
TEST(Scenario, ApplyStoresAndLogsTheInterval) {
  static const struct {
    const char* name;
    const char* setup;  // nullptr: no SetUp.ini
    const wchar_t* shown;
    const wchar_t* typed;
  } kCases[] = {
      {"missing", nullptr, L"15", L"45"},
      {"below-range", "[TimeSet]\r\ntime=5\r\n", L"10", L"11"},
      {"letters", "[TimeSet]\r\ntime=abc\r\n", L"15", L"600"},
      {"hex", "[Other]\r\nkeep=1\r\n\r\n[TimeSet]\r\ntime=0x1E\r\n", L"30", L"31"},
  };
  for (const auto& c : kCases) {
    Case(c.name, [&] {
      ScenarioFolder folder(g_runs, RunName(c.name));
      folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
      if (c.setup) folder.Write("SetUp.ini", c.setup);
      App app(g_exe, folder);
      EXPECT_EQ(Show(app.Text(ids::SpinEdit1)), Show(c.shown));
      EXPECT_FALSE(app.Enabled(ids::Button1));
      EXPECT_EQ(folder.Read("SetUp.ini"),
                c.setup ? std::optional<std::string>(c.setup) : std::nullopt)
          << "the settings file changed at start";

      app.Command(ids::ToolButton7);
      Expect([&] { return app.Visible(ids::SpinEdit1); }, "the settings page");
      app.SetText(ids::SpinEdit1, c.typed);
      Expect([&] { return app.Enabled(ids::Button1); }, "a change to enable Apply");
      app.Click(ids::Button1);
      const std::wstring event = L": 检测间隔设" + std::wstring(c.typed) + L"秒";
      Expect([&] { return Log(app).size() == 2; }, "the interval line");
      app.Settle();
      EXPECT_TRUE(IsLogLine(Log(app).back(), event)) << Show(Log(app).back());
      EXPECT_FALSE(app.Enabled(ids::Button1)) << "Apply stays enabled";
      EXPECT_TRUE(app.Visible(ids::TabSheet2)) << "Apply does not show the log page";
      EXPECT_TRUE(app.Boxes().empty());

      auto lines = SplitCrLf(folder.Read("SetUp.ini").value_or(""));
      ASSERT_TRUE(lines.has_value());
      auto at = std::find(lines->begin(), lines->end(), "[TimeSet]");
      ASSERT_NE(at, lines->end()) << "no [TimeSet] section";
      ASSERT_NE(at + 1, lines->end());
      EXPECT_EQ(*(at + 1), "time=" + ToAnsi(c.typed));
      if (c.setup && std::string(c.setup).find("[Other]") != std::string::npos) {
        EXPECT_NE(std::find(lines->begin(), lines->end(), "keep=1"), lines->end())
            << "Apply dropped another section";
      }
    });
  }
}

// ---------------------------------------------------------------------------------------------
// Activity log

TEST(Scenario, ClearAsksAndLeavesOneLine) {
  ScenarioFolder folder(g_runs, RunName());
  const std::vector<std::string> urls = {ClosedLoopbackUrl()};
  const std::string earlier =
      JoinCrLf({"2026/1/2 8:00:00: 启动软件", "2026/1/2 9:30:00: 关闭软件"});
  folder.Write("UrlList.dat", JoinCrLf(urls));
  folder.Write("LogList.dat", earlier);
  App app(g_exe, folder);
  const auto loaded = Log(app);
  ASSERT_EQ(loaded.size(), 3u) << Show(loaded);
  EXPECT_TRUE(IsLogLine(loaded[2], kStarted));

  static const struct {
    int answer;
    bool cleared;
  } kCases[] = {{IDNO, false}, {IDYES, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cleared ? "yes" : "no");
    app.Command(ids::N1);
    Box box = app.WaitBox();
    ExpectQuestion(box, kClearQuestion, L"清除");
    app.Answer(box, c.answer);
    app.Settle();
    const auto log = Log(app);
    if (!c.cleared) {
      EXPECT_EQ(log, loaded);
      continue;
    }
    ASSERT_EQ(log.size(), 1u) << Show(log);
    EXPECT_TRUE(IsLogLine(log[0], kCleared)) << Show(log[0]);
  }
  EXPECT_EQ(folder.Read("LogList.dat").value_or(""), earlier) << "clearing wrote the file";

  const auto log = Log(app);
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ExpectSavedAtExit(app, folder, urls, log);
}

// Export writes the log as it is shown, CR LF after every line, and replaces an existing file
// without asking; the log itself does not change.
TEST(Scenario, ExportWritesTheLogAndReplacesWithoutAsking) {
  HttpResponder http;
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({http.Url()}));
  folder.Write("existing.doc", std::string(5000, 'x') + "\r\n");
  App app(g_exe, folder);
  CheckNow(app);  // a second line, so the order of lines shows
  const auto log = Log(app);
  ASSERT_EQ(log.size(), 2u) << Show(log);

  for (const char* name : {"export.txt", "existing.doc"}) {
    SCOPED_TRACE(name);
    app.Command(ids::N4);
    Box dialog = app.WaitBoxTitled(kSaveTitle);
    app.SaveAs(dialog, folder.Path(name));
    app.Settle();
    EXPECT_TRUE(app.Boxes().empty()) << "a box after the export";
    EXPECT_EQ(folder.Read(name).value_or("<missing>"), JoinCrLf(ToAnsi(log)));
    EXPECT_EQ(Log(app), log) << "exporting changed the log";
  }
}

}  // namespace
}  // namespace dorvane::e2e
