// End-to-end scenarios of a network whose name server does not answer, the commonest way a
// network breaks: each name the pass probes waits out the system's time-out (about 20 s under
// Wine). The program runs in a network of its own, where only loopback exists and the name
// server on 127.0.0.1 never answers the names under kSilentDomain
// (scripts/wine-run-in-netns.sh). Through that wait the window answers what is sent to it, and
// an end of the session loses nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "scenario_support.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

// The domain the name server leaves unanswered (.test is reserved for tests: no name under it
// is anyone's).
const char kSilentDomain[] = "no-answer.test";

// Where the name server writes every question it gets, from the environment the network's
// script gives the driver; nullopt outside that network, with the reason in `why`.
std::optional<std::wstring> QuestionLog(std::string& why) {
  const char* log = std::getenv("DORVANE_NAME_SERVER_LOG");
  if (log && *log) return WindowsPath(log);
  const char* unavailable = std::getenv("DORVANE_NETNS_UNAVAILABLE");
  why = unavailable && *unavailable
            ? unavailable
            : "not run in a network of its own: these scenarios run only through "
              "scripts/wine-run-in-netns.sh, so that no name is asked of a real name server";
  return std::nullopt;
}

// How many times the name server has been asked for `host`.
size_t TimesAsked(const std::wstring& log, const std::string& host) {
  const std::string questions = ReadWholeFile(log).value_or("");
  size_t count = 0;
  for (size_t at = 0; (at = questions.find(host + " ", at)) != std::string::npos; ++at) {
    if (at == 0 || questions[at - 1] == '\n') ++count;
  }
  return count;
}

// The name server has been asked for `host` since `before` questions: the pass waits on it.
void ExpectAskedFor(const std::wstring& log, const std::string& host, size_t before) {
  Expect([&] { return TimesAsked(log, host) > before; }, "the pass to ask for " + host, 30000);
}

// While the pass waits on a name that no server answers, every message sent to the main window
// is answered within 2 s (Windows' own limit for a window is 5 s; the limit is the program's,
// so the i686 build under emulation gets no more), and the window never counts as hung. The
// pass's result is that of any pass over these addresses: row for row, the banner, the log
// line.
TEST(NetworkDown, TheWindowAnswersWhileANameWaits) {
  std::string why;
  const auto questions = QuestionLog(why);
  if (!questions) GTEST_SKIP() << why;
  HttpResponder open;
  const std::string host = std::string("pass.") + kSilentDomain;
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({open.Url(), "http://" + host, ClosedLoopbackUrl()}));
  folder.Write("SetUp.ini", kQuietSetUp);
  App app(g_exe, folder);
  const std::wstring bannerBefore = app.Text(ids::Panel2);
  ASSERT_TRUE(app.Items(ids::ListBox2).empty());

  const size_t before = TimesAsked(*questions, host);
  app.Command(ids::ToolButton1);
  ExpectAskedFor(*questions, host, before);

  // Asked again and again until the pass has ended; the first question goes out while the
  // name is still unanswered.
  constexpr DWORD kAnswerWithinMs = 2000;
  int answered = 0;
  ULONGLONG slowest = 0;
  const ULONGLONG passDeadline = GetTickCount64() + Deadline(60000);
  for (;;) {
    wchar_t caption[64] = {};
    DWORD_PTR length = 0;
    const ULONGLONG sent = GetTickCount64();
    const bool replied = SendMessageTimeoutW(app.Main(), WM_GETTEXT, std::size(caption),
                                             reinterpret_cast<LPARAM>(caption), SMTO_NORMAL,
                                             kAnswerWithinMs, &length) != 0;
    const ULONGLONG took = GetTickCount64() - sent;
    ASSERT_TRUE(replied) << "the window did not answer within 2 s while the pass waited, after "
                         << answered << " answers";
    EXPECT_EQ(Show(caption), Show(kMainCaption));
    slowest = took > slowest ? took : slowest;
    ++answered;
    // What Windows puts its grey "not responding" copy in the window's place for: no message
    // taken from the queue for 5 s. Wine answers it too, though it draws no such copy.
    ASSERT_FALSE(IsHungAppWindow(app.Main()))
        << "the window counts as hung after " << answered << " answers";
    if (!app.Items(ids::ListBox2).empty()) break;
    if (answered == 1) {
      // The first answer came while the pass still waited: its result is not shown yet.
      EXPECT_EQ(Show(app.Text(ids::Panel2)), Show(bannerBefore));
    }
    ASSERT_LT(GetTickCount64(), passDeadline) << "the pass did not end";
    Sleep(250);
  }
  EXPECT_LT(slowest, kAnswerWithinMs);
  ASSERT_GE(answered, 2) << "the pass ended before the window was asked during it";

  Expect([&] { return app.Items(ids::ListBox2).size() == 3; }, "the status column");
  EXPECT_EQ(Show(app.Items(ids::ListBox2)),
            Show(std::vector<std::wstring>{kRowUp, kRowDown, kRowDown}));
  EXPECT_EQ(Show(app.Text(ids::Panel2)), Show(kBannerUp));
  const auto log = Log(app);
  ASSERT_EQ(log.size(), 2u) << Show(log);
  EXPECT_TRUE(IsLogLine(log[1], kWentUp)) << Show(log);
}

// The session ends while the pass waits on a name: Windows sends the query and waits for its
// answer, and ends a program that has not answered within 5 s (the shut-down screen's "Shut down
// anyway" ends it the same way). Ended 4 s after the query, the program has saved the address
// added in this run and the log, and has asked its question.
TEST(NetworkDown, AShutDownDuringAPassKeepsTheRun) {
  std::string why;
  const auto questions = QuestionLog(why);
  if (!questions) GTEST_SKIP() << why;
  const std::string kept = std::string("http://shut-down.") + kSilentDomain;
  const std::string host = kept.substr(7);
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({kept}));
  folder.Write("SetUp.ini", kQuietSetUp);
  App app(g_exe, folder);
  app.Command(ids::ToolButton7);
  Expect([&] { return app.Visible(ids::Button2); }, "the settings page");
  const std::wstring added = L"127.0.0.1:9";
  app.SetText(ids::Edit1, added);
  app.Click(ids::Button2);
  Expect([&] { return app.Items(ids::ListBox1).size() == 2; }, "the address added");

  const size_t before = TimesAsked(*questions, host);
  app.Command(ids::ToolButton1);
  ExpectAskedFor(*questions, host, before);

  // Sent, as Windows sends it: the call returns only once the program has answered, which it
  // does after the user's answer, so it waits on a thread of its own.
  constexpr DWORD kWindowsGivesUpMs = 4000;  // within the 5 s Windows waits
  const ULONGLONG sent = GetTickCount64();
  std::thread query([&] {
    DWORD_PTR allowed = 0;
    SendMessageTimeoutW(app.Main(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 15000, &allowed);
  });
  const bool asked = WaitUntil(
      [&] { return !app.Boxes().empty() || GetTickCount64() - sent >= kWindowsGivesUpMs; },
      kWindowsGivesUpMs);
  const bool questionShown = asked && !app.Boxes().empty();
  const ULONGLONG waited = GetTickCount64() - sent;
  if (waited < kWindowsGivesUpMs) Sleep(static_cast<DWORD>(kWindowsGivesUpMs - waited));
  app.Kill();
  query.join();
  ASSERT_FALSE(app.Running());

  EXPECT_TRUE(questionShown) << "no question within 4 s of the query";
  EXPECT_EQ(FileLines(folder, "UrlList.dat"),
            (std::vector<std::string>{kept, "http://" + ToAnsi(added)}));
  const auto log = FileLines(folder, "LogList.dat");
  ASSERT_EQ(log.size(), 1u) << Show(Wide(log));
  EXPECT_TRUE(IsLogLine(log[0], ToAnsi(kStarted))) << Show(Wide(log));
}

}  // namespace
}  // namespace dorvane::e2e
