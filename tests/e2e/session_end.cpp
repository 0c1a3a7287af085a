// End-to-end scenarios of the end of the session with one of the program's boxes open: the About
// box, which waits for no answer, goes and the exit question is asked as usual; a box that waits
// for an answer refuses the end and tells the shut-down screen why.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "scenario_support.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

const char kQuietSetUp[] = "[TimeSet]\r\ntime=600\r\n";
const std::wstring kBlockReason = L"有一个对话框正在等待您的回答。";

HWND AboutBox(const App& app) {
  HWND about = FindProcessWindow(app.Pid(), L"TAboutBox");
  return about && IsWindowVisible(about) ? about : nullptr;
}

// The reason the shut-down screen shows for the program's window; nullopt when it has none.
// Looked up: Wine's user32 has no ShutdownBlockReasonQuery, and a driver that imported it would
// not start there.
using Query = BOOL(WINAPI*)(HWND, LPWSTR, DWORD*);
Query ReasonQuery() {
  return reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "ShutdownBlockReasonQuery")));
}

std::optional<std::wstring> BlockReason(HWND window) {
  wchar_t text[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  if (ReasonQuery()(window, text, &size)) return std::wstring(text);
  return std::nullopt;
}

// Whether this system tells the reasons windows give: tried on a window of the driver's own.
bool SystemKeepsReasons() {
  if (!ReasonQuery()) return false;
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  const bool kept = ShutdownBlockReasonCreate(probe, L"x") && BlockReason(probe).has_value();
  ShutdownBlockReasonDestroy(probe);
  DestroyWindow(probe);
  return kept;
}

// The About box is open when the session ends: it closes, the exit question comes, and its
// answer decides as it always does.
TEST(SessionEnd, TheAboutBoxGivesWayToTheExitQuestion) {
  static const struct {
    const char* name;
    int answer;
  } kCases[] = {{"yes", IDYES}, {"no", IDNO}};
  for (const auto& c : kCases) {
    Case(c.name, [&] {
      ScenarioFolder folder(g_runs, RunName(c.name));
      folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
      folder.Write("SetUp.ini", kQuietSetUp);
      App app(g_exe, folder);
      app.Command(ids::ToolButton4);
      Expect([&] { return AboutBox(app) != nullptr; }, "the About box");
      // Windows waits for the answer, so the question goes out from a thread of its own.
      std::optional<LRESULT> allowed;
      std::string failure;
      std::thread query([&] {
        try {
          allowed =
              SendWaiting(app.Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, "the question");
        } catch (const std::exception& e) {
          failure = e.what();
        }
      });
      try {
        Expect([&] { return AboutBox(app) == nullptr; }, "the About box to close");
        AnswerExit(app, c.answer);
      } catch (...) {
        query.join();
        throw;
      }
      query.join();
      ASSERT_TRUE(allowed) << failure;
      if (c.answer == IDNO) {
        EXPECT_EQ(*allowed, FALSE);
        app.Settle();
        EXPECT_TRUE(app.Running());
        EXPECT_TRUE(IsWindowEnabled(app.Main())) << "the window stays disabled";
        EXPECT_TRUE(app.Boxes().empty());
        return;
      }
      EXPECT_NE(*allowed, FALSE);
      SendMessageTimeoutW(app.Main(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                          Deadline(15000), nullptr);
      ASSERT_TRUE(app.WaitExit()) << "the program did not end with the session";
      const auto saved = SplitCrLf(folder.Read("LogList.dat").value_or(""));
      ASSERT_TRUE(saved && saved->size() == 2) << "LogList.dat: " << (saved ? saved->size() : 0);
      EXPECT_TRUE(IsLogLine((*saved)[1], ToAnsi(kClosed)));
    });
  }
}

// A question waits for its answer when the session ends: the end is refused at once, and asked
// again after the answer, the session's question comes as usual. With `reasons`, the refusal
// also carries the reason in the program's language, which goes when the question is answered.
void ABoxThatWaitsRefuses(bool reasons) {
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl(), ClosedLoopbackUrl()}));
  folder.Write("SetUp.ini", kQuietSetUp);
  App app(g_exe, folder);
  if (reasons) {
    EXPECT_EQ(BlockReason(app.Main()), std::nullopt);
  }

  app.DoubleClickItem(ids::ListBox1, 0);
  Box box = app.WaitBox();
  ExpectQuestion(box, kDeleteQuestion, L"清除");
  const LRESULT allowed =
      SendWaiting(app.Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, "WM_QUERYENDSESSION");
  EXPECT_EQ(allowed, FALSE);
  EXPECT_EQ(app.Boxes(), std::vector<HWND>{box.hwnd}) << "a second box came";
  if (reasons) {
    EXPECT_EQ(Show(BlockReason(app.Main()).value_or(L"(none)")), Show(kBlockReason));
  }

  app.Answer(box, IDNO);
  app.Settle();
  if (reasons) {
    EXPECT_EQ(BlockReason(app.Main()), std::nullopt) << "the reason stayed";
  }
  EXPECT_EQ(QueryEndSession(app, ENDSESSION_LOGOFF, IDNO), FALSE);
  EXPECT_TRUE(app.Running());
}

TEST(SessionEnd, ABoxThatWaitsRefuses) { ABoxThatWaitsRefuses(false); }

// The reason is what the shut-down screen shows beside the program; a system that keeps none
// (Wine) shows no screen either.
TEST(SessionEnd, ABoxThatWaitsRefusesWithAReason) {
  if (!SystemKeepsReasons()) GTEST_SKIP() << "this system keeps no shut-down block reasons";
  ABoxThatWaitsRefuses(true);
}

// From Vista on, a program with no window in sight that has not answered the session's query
// within 5 s is ended, and WM_ENDSESSION never comes: the program sits hidden in the notification
// area, the question waits unanswered, and the process is ended as Windows ends it. The run's
// added address and its start line are in the files all the same, and a second query meanwhile
// is refused without a second question.
TEST(SessionEnd, EndedWhileTheQuestionWaitsLosesNothing) {
  ScenarioFolder folder(g_runs, RunName());
  const std::string kept = ClosedLoopbackUrl();
  folder.Write("UrlList.dat", JoinCrLf({kept}));
  folder.Write("SetUp.ini", kQuietSetUp);
  App app(g_exe, folder);
  app.Command(ids::ToolButton7);
  Expect([&] { return app.Visible(ids::Button2); }, "the settings page");
  const std::wstring added = L"127.0.0.1:9";
  app.SetText(ids::Edit1, added);
  app.Click(ids::Button2);
  Expect([&] { return app.Items(ids::ListBox1).size() == 2; }, "the address added");
  app.Tray(WM_LBUTTONDOWN);
  ASSERT_FALSE(app.MainVisible());

  // Windows's own call waits for the answer; this one leaves it waiting.
  ASSERT_TRUE(SendNotifyMessageW(app.Main(), WM_QUERYENDSESSION, 0, 0));
  Box box = app.WaitBox();
  ExpectQuestion(box, kExitQuestion, L"退出");
  EXPECT_EQ(SendWaiting(app.Main(), WM_QUERYENDSESSION, 0, 0, "the second query"), FALSE);
  EXPECT_EQ(app.Boxes(), std::vector<HWND>{box.hwnd}) << "a second question came";

  constexpr DWORD kWindowsGivesUpMs = 4000;  // within the 5 s Windows waits
  Sleep(kWindowsGivesUpMs);
  app.Kill();
  ASSERT_FALSE(app.Running());
  EXPECT_EQ(FileLines(folder, "UrlList.dat"),
            (std::vector<std::string>{kept, "http://" + ToAnsi(added)}));
  const auto log = FileLines(folder, "LogList.dat");
  ASSERT_EQ(log.size(), 1u) << Show(Wide(log));
  EXPECT_TRUE(IsLogLine(log[0], ToAnsi(kStarted))) << Show(Wide(log));
}

}  // namespace
}  // namespace dorvane::e2e
