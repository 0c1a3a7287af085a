// Faults and hostile files against the real Dorvane.exe: files held open by another program, a
// folder that cannot be written, a full disk, and list and settings files no person would write.
// What must hold each time: nothing on disk is lost or half written, every failure is reported,
// and the program runs on with its lists intact.
//
// Usage: e2e_faults [gtest flags] PATH\TO\Dorvane.exe RUNS_FOLDER
#include <gtest/gtest.h>

#include <algorithm>

#include "driver.h"
#include "scenario_support.h"
#include "ui/control_ids.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

const std::vector<std::string> kEarlier = {"2026/1/2 8:00:00: 启动软件",
                                           "2026/1/2 9:30:00: 关闭软件"};

// A list's size and its first and last entries' lengths and texts, read without fetching every
// entry: a million rows one cross-process message each would take minutes.
struct ListShape {
  LRESULT count = 0;
  LRESULT firstLength = -1;
  LRESULT lastLength = -1;
  std::wstring first;
  std::wstring last;
};

std::wstring Entry(HWND list, LRESULT index, LRESULT length) {
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  LRESULT got = SendWaiting(list, LB_GETTEXT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(text.data()), "LB_GETTEXT");
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}

// Entries longer than `fetchUpTo` characters are measured, not fetched.
ListShape Shape(const App& app, int listId, LRESULT fetchUpTo = 4096) {
  HWND list = app.Control(listId);
  ListShape shape;
  shape.count = SendWaiting(list, LB_GETCOUNT, 0, 0, "LB_GETCOUNT");
  if (shape.count <= 0) return shape;
  shape.firstLength = SendWaiting(list, LB_GETTEXTLEN, 0, 0, "LB_GETTEXTLEN");
  shape.lastLength =
      SendWaiting(list, LB_GETTEXTLEN, static_cast<WPARAM>(shape.count - 1), 0, "LB_GETTEXTLEN");
  if (shape.firstLength <= fetchUpTo) shape.first = Entry(list, 0, shape.firstLength);
  if (shape.lastLength <= fetchUpTo) shape.last = Entry(list, shape.count - 1, shape.lastLength);
  return shape;
}

// The error report, whose text begins with `prefix` and names `file`, answered.
void ExpectReported(const App& app, const std::wstring& prefix, const std::string& file) {
  Box box = app.WaitBox();
  ExpectErrorReport(box, prefix);
  EXPECT_NE(box.text.find(FromAnsi(file)), std::wstring::npos) << Show(box.text);
  app.Answer(box, IDOK);
  app.Settle();
}

// After a failed exit: the program is still there, reachable through its window and its icon.
void ExpectStillRunning(const App& app) {
  EXPECT_TRUE(app.Running()) << "a failed save at exit ended the program";
  EXPECT_TRUE(app.MainVisible());
  EXPECT_TRUE(app.Boxes().empty());
  EXPECT_TRUE(app.TrayIconPresent()) << "the notification-area icon did not come back";
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---------------------------------------------------------------------------------------------
// Another program holds a list file open for writing while the program starts

TEST(Faults, AFileHeldAtStartIsNotWrittenOver) {
  static const char* const kCases[] = {"LogList.dat", "UrlList.dat"};
  for (const char* held : kCases) {
    Case(held, [&] {
      const bool logHeld = std::string(held) == "LogList.dat";
      ScenarioFolder folder(g_runs, RunName(held));
      const std::vector<std::string> urls = {ClosedLoopbackUrl()};
      folder.Write("UrlList.dat", JoinCrLf(urls));
      folder.Write("LogList.dat", JoinCrLf(kEarlier));
      folder.Write("SetUp.ini", kQuietSetUp);
      HeldOpen holder(folder, held);
      App app(g_exe, folder);

      // The file that is free loads; the start line comes either way.
      auto log = Log(app);
      ASSERT_EQ(log.size(), logHeld ? 1u : 3u) << Show(log);
      EXPECT_TRUE(IsLogLine(log.back(), kStarted)) << Show(log.back());
      const auto addresses = app.Items(ids::ListBox1);
      if (logHeld) {
        EXPECT_EQ(addresses, Wide(urls));
      } else {
        EXPECT_EQ(std::vector<std::wstring>(log.begin(), log.end() - 1), Wide(kEarlier));
        EXPECT_EQ(addresses.size(), 2u) << "the built-in list:" << Show(addresses);
      }

      // Still held at exit: the file the start could not read cannot be read now either; the
      // program says so and leaves it alone. A held address file does not keep the log from
      // its save, without the close line of an exit that ends nothing.
      app.Command(ids::ToolButton6);
      AnswerExit(app, IDYES);
      ExpectReported(app, L"Cannot open file", held);
      ExpectStillRunning(app);
      EXPECT_EQ(folder.Read("UrlList.dat"), JoinCrLf(urls));
      if (logHeld) {
        EXPECT_EQ(folder.Read("LogList.dat"), JoinCrLf(kEarlier));
      } else {
        EXPECT_EQ(FileLines(folder, "LogList.dat"), ToAnsi(Log(app)));
      }

      holder.Release();
      log = Log(app);
      app.Command(ids::ToolButton6);
      AnswerExit(app, IDYES);
      ASSERT_TRUE(app.WaitExit()) << "the exit after the file was let go did not end the program";
      // The log the program shows, then the close line; an earlier log it could not read
      // comes first.
      const auto saved = FileLines(folder, "LogList.dat");
      const auto expected = logHeld ? Concat(kEarlier, ToAnsi(log)) : ToAnsi(log);
      ASSERT_EQ(saved.size(), expected.size() + 1) << Show(Wide(saved));
      EXPECT_EQ(std::vector<std::string>(saved.begin(), saved.end() - 1), expected);
      EXPECT_TRUE(IsLogLine(saved.back(), ToAnsi(kClosed))) << saved.back();
      // An address file the start could not read is the user's list, not the built-in one the
      // window showed: with the list unedited, the exit keeps it.
      EXPECT_EQ(folder.Read("UrlList.dat"), JoinCrLf(urls));
    });
  }
}

// ---------------------------------------------------------------------------------------------
// A program folder that cannot be written, and then can again

TEST(Faults, AnUnwritableFolderIsReportedAndNothingIsLost) {
  HttpResponder http;
  ScenarioFolder folder(g_runs, RunName());
  const std::vector<std::string> urls = {http.Url()};
  folder.Write("UrlList.dat", JoinCrLf(urls));
  folder.Write("LogList.dat", JoinCrLf(kEarlier));
  folder.Write("SetUp.ini", kQuietSetUp);
  // Wine runs as root here, so permissions cannot stop a write; a folder where the settings
  // file should go can, and so can another program holding the log open once the start has
  // read it: the save cannot replace it.
  App app(g_exe, folder);
  EXPECT_EQ(Show(app.Text(ids::SpinEdit1)), "600");
  ASSERT_TRUE(DeleteFileW(folder.Path("SetUp.ini").c_str()));
  folder.MakeDirectory("SetUp.ini");
  HeldOpen logHolder(folder, "LogList.dat");

  // Apply 10 seconds: the write fails, but the timer already counts the new interval. The
  // old one, 600 s, would bring no pass for ten minutes, so any pass is the new interval's.
  app.Command(ids::ToolButton7);
  Expect([&] { return app.Visible(ids::SpinEdit1); }, "the settings page");
  app.SetText(ids::SpinEdit1, L"10");
  Expect([&] { return app.Enabled(ids::Button1); }, "a change to enable Apply");
  const ULONGLONG applied = GetTickCount64();
  app.Click(ids::Button1);
  ExpectReported(app, L"Unable to write to ", "SetUp.ini");
  EXPECT_TRUE(app.Enabled(ids::Button1)) << "a failed Apply disabled the button";
  EXPECT_EQ(Log(app).size(), 3u) << "a failed Apply logged a line";
  // Within two of the new intervals on every build; only the wait for it is stretched.
  Expect([&] { return app.Items(ids::ListBox2).size() == 1; }, "the first timer pass", 40000);
  const ULONGLONG passedAfter = GetTickCount64() - applied;
  EXPECT_GE(passedAfter, 9000u) << "the pass came before the new interval";
  EXPECT_LT(passedAfter, 20000u) << "the pass came " << passedAfter
                                 << " ms after Apply, after a second interval";
  app.Settle();
  auto log = Log(app);
  ASSERT_EQ(log.size(), 4u) << Show(log);
  EXPECT_TRUE(IsLogLine(log.back(), kWentUp)) << Show(log.back());

  // Exit: the address file holds the list already, the log's save fails, and the close line
  // stays out of the log of a program that runs on.
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ExpectReported(app, L"Cannot create file", "LogList.dat");
  ExpectStillRunning(app);
  EXPECT_EQ(folder.Read("UrlList.dat"), JoinCrLf(urls));
  EXPECT_EQ(folder.Read("LogList.dat"), JoinCrLf(kEarlier));
  log = Log(app);
  ASSERT_EQ(log.size(), 4u) << Show(log);
  EXPECT_TRUE(IsLogLine(log.back(), kWentUp)) << Show(log.back());
  EXPECT_EQ(app.Items(ids::ListBox1), Wide(urls));

  // Writable again: Apply now stores and logs, and the exit saves everything.
  folder.RemoveDirectory("SetUp.ini");
  logHolder.Release();
  app.Click(ids::Button1);
  Expect([&] { return Log(app).size() == 5; }, "the interval line");
  app.Settle();
  EXPECT_TRUE(app.Boxes().empty());
  EXPECT_EQ(folder.Read("SetUp.ini").value_or(""), "[TimeSet]\r\ntime=10\r\n");
  log = Log(app);
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ASSERT_TRUE(app.WaitExit());
  const auto saved = FileLines(folder, "LogList.dat");
  ASSERT_EQ(saved.size(), log.size() + 1) << Show(Wide(saved));
  EXPECT_EQ(std::vector<std::string>(saved.begin(), saved.end() - 1), ToAnsi(log));
  EXPECT_TRUE(IsLogLine(saved.back(), ToAnsi(kClosed)));
  EXPECT_EQ(folder.Read("UrlList.dat"), JoinCrLf(urls));
}

// ---------------------------------------------------------------------------------------------
// A save that cannot replace its file

// Every save is written to a new file of its own and then replaces the old one; when the
// replace is refused (another program holds the file), the old file stays whole. A disk that
// fills up cannot be staged here: the temporary file's name is new at every save, so nothing
// can be put in its place beforehand.
TEST(Faults, AFailedReplaceKeepsTheOldFiles) {
  ScenarioFolder folder(g_runs, RunName());
  // No line end after the address: a save that happened would add one, so it shows.
  const std::string oldUrls = ClosedLoopbackUrl();
  const std::string oldLog = JoinCrLf(kEarlier);
  folder.Write("UrlList.dat", oldUrls);
  folder.Write("LogList.dat", oldLog);
  folder.Write("SetUp.ini", kQuietSetUp);
  App app(g_exe, folder);

  // The address file held cannot be read to see that it holds the list: its save is refused,
  // and the log is saved all the same, without a close line. The log held: its save is
  // refused, and the address file, which holds the list, is not written.
  const std::string savedLog = JoinCrLf(ToAnsi(Log(app)));
  for (const char* file : {"UrlList.dat", "LogList.dat"}) {
    SCOPED_TRACE(file);
    HeldOpen holder(folder, file);
    app.Command(ids::ToolButton6);
    AnswerExit(app, IDYES);
    ExpectReported(app, L"Cannot create file", file);
    ExpectStillRunning(app);
    EXPECT_EQ(folder.Read("LogList.dat"), savedLog) << "the log was not saved, or changed";
    EXPECT_EQ(folder.Read("UrlList.dat"), oldUrls);
  }

  const auto log = Log(app);
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ASSERT_TRUE(app.WaitExit()) << "the exit after the file was let go did not end the program";
  const auto saved = FileLines(folder, "LogList.dat");
  ASSERT_EQ(saved.size(), log.size() + 1) << Show(Wide(saved));
  EXPECT_EQ(std::vector<std::string>(saved.begin(), saved.end() - 1), ToAnsi(log));
}

// ---------------------------------------------------------------------------------------------
// Hostile files at start

std::string ManyLines(int count, const std::string& stem) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * (stem.size() + 9));
  for (int i = 0; i < count; ++i) bytes += stem + std::to_string(i) + "\r\n";
  return bytes;
}

// The most of an entry a list box row shows (ListBox::kLongestRow).
constexpr LRESULT kLongestRow = 4096;

// A huge log loads whole and the exit writes it back with the run's lines. (The address list
// goes through the same load and save; the native table covers it with the same files.)
void HugeLogLoadsAndSavesWhole(const char* name, int lines) {
  const std::string hugeLine(50u << 20, 'x');
  const struct {
    const char* name;
    int lines;  // 0: one 50 MB line
  } c{name, lines};
  {
    Case(c.name, [&] {
      ScenarioFolder folder(g_runs, RunName(c.name));
      const std::vector<std::string> urls = {ClosedLoopbackUrl()};
      const std::string log = c.lines ? ManyLines(c.lines, "2026/1/2 8:00:00: line ") : hugeLine;
      folder.Write("UrlList.dat", JoinCrLf(urls));
      folder.Write("LogList.dat", log);
      folder.Write("SetUp.ini", kQuietSetUp);

      // Wine's list box grows its row array a few rows at a time, so filling it takes time
      // that grows faster than the count: a million rows take it half a minute, more under load.
      const ULONGLONG begun = GetTickCount64();
      App app(g_exe, folder, 300000);
      testing::Test::RecordProperty(std::string(c.name) + "_start_ms",
                                    std::to_string(GetTickCount64() - begun));
      DWORD_PTR ignored = 0;
      ASSERT_TRUE(
          SendMessageTimeoutW(app.Main(), WM_NULL, 0, 0, SMTO_NORMAL, Deadline(60000), &ignored))
          << "the program did not come back from its first paint";

      EXPECT_EQ(app.Items(ids::ListBox1), Wide(urls));
      const ListShape shown = Shape(app, ids::ListBox3, kLongestRow + 1);
      if (c.lines) {
        EXPECT_EQ(shown.count, c.lines + 1);
        EXPECT_EQ(Show(shown.first), "2026/1/2 8:00:00: line 0");
      } else {
        // The row shows the line's start; the file below gets the whole line.
        EXPECT_EQ(shown.count, 2);
        EXPECT_EQ(shown.first, std::wstring(kLongestRow, L'x') + L"…");
      }
      EXPECT_TRUE(IsLogLine(shown.last, kStarted)) << Show(shown.last);

      HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, app.Pid());
      const ULONGLONG closing = GetTickCount64();
      app.Command(ids::ToolButton6);
      AnswerExit(app, IDYES);
      const bool ended = app.WaitExit(60000);
      DWORD code = 12345;
      if (process) GetExitCodeProcess(process, &code);
      if (process) CloseHandle(process);
      ASSERT_TRUE(ended) << "the exit did not end the program";
      EXPECT_EQ(code, 0u) << "the program did not end normally";
      testing::Test::RecordProperty(std::string(c.name) + "_exit_ms",
                                    std::to_string(GetTickCount64() - closing));
      // Byte for byte what was there, then the start and close lines.
      auto saved = folder.Read("LogList.dat").value_or("");
      const std::string before = c.lines ? log : log + "\r\n";
      ASSERT_GT(saved.size(), before.size());
      EXPECT_TRUE(saved.compare(0, before.size(), before) == 0) << "the earlier log changed";
      auto tail = SplitCrLf(saved.substr(before.size()));
      ASSERT_TRUE(tail.has_value() && tail->size() == 2u);
      EXPECT_TRUE(IsLogLine((*tail)[0], ToAnsi(kStarted)));
      EXPECT_TRUE(IsLogLine((*tail)[1], ToAnsi(kClosed)));
    });
  }
}

TEST(Faults, AMillionLineLogLoadsAndSavesWhole) {
  HugeLogLoadsAndSavesWhole("million-lines", 1000000);
}

TEST(Faults, AFiftyMegabyteLineLoadsAndSavesWhole) { HugeLogLoadsAndSavesWhole("50MB-line", 0); }

// Files the program cannot open, or whose settings value is not the plain number: the program
// starts, shows what the rules give, and exits (or reports why it cannot).
TEST(Faults, HostileFilesGiveTheRulesResults) {
  std::string binary(4096, '\0');
  unsigned seed = 12345;
  for (auto& b : binary) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<char>(seed >> 24);
  }
  binary[0] = 'M';  // no byte-order mark: the profile reader must not take it for UTF-16
  binary[1] = 'Z';
  static const struct {
    const char* name;
    const char* folderName;  // a folder made in place of this file
    std::string setUp;       // empty: the quiet one
    const wchar_t* shown;    // the interval field after start
  } kCases[] = {
      {"log-is-a-folder", "LogList.dat", "", L"600"},
      {"urls-are-a-folder", "UrlList.dat", "", L"600"},
      {"binary-setup", nullptr, binary, L"15"},
      // The profile functions trim blanks from values, so both read as 30.
      {"leading-blank", nullptr, "[TimeSet]\r\ntime= 30\r\n", L"30"},
      {"trailing-blank", nullptr, "[TimeSet]\r\ntime=30 \r\n", L"30"},
      // They hand over at most 2047 characters: 2047 zeros, read as 0 and clamped.
      {"3000-characters", nullptr, "[TimeSet]\r\ntime=" + std::string(2998, '0') + "30\r\n", L"10"},
      {"other-section-only", nullptr, "[Other]\r\ntime=45\r\n", L"15"},
  };
  for (const auto& c : kCases) {
    Case(c.name, [&] {
      ScenarioFolder folder(g_runs, RunName(c.name));
      const std::vector<std::string> urls = {ClosedLoopbackUrl()};
      if (c.folderName) {
        folder.MakeDirectory(c.folderName);
      }
      if (!c.folderName || std::string(c.folderName) != "UrlList.dat") {
        folder.Write("UrlList.dat", JoinCrLf(urls));
      }
      if (!c.folderName || std::string(c.folderName) != "LogList.dat") {
        folder.Write("LogList.dat", JoinCrLf(kEarlier));
      }
      folder.Write("SetUp.ini", c.setUp.empty() ? std::string(kQuietSetUp) : c.setUp);
      App app(g_exe, folder);
      EXPECT_EQ(Show(app.Text(ids::SpinEdit1)), Show(c.shown));
      const auto addresses = app.Items(ids::ListBox1);
      const auto log = Log(app);
      ASSERT_FALSE(log.empty());
      EXPECT_TRUE(IsLogLine(log.back(), kStarted)) << Show(log.back());
      if (!c.folderName) {
        EXPECT_EQ(addresses, Wide(urls));
        EXPECT_EQ(std::vector<std::wstring>(log.begin(), log.end() - 1), Wide(kEarlier));
        return;
      }
      if (std::string(c.folderName) == "UrlList.dat") {
        EXPECT_EQ(addresses.size(), 2u) << "the built-in list:" << Show(addresses);
        EXPECT_EQ(log.size(), 3u) << Show(log);
      } else {
        EXPECT_EQ(addresses, Wide(urls));
        EXPECT_EQ(log.size(), 1u) << Show(log);
      }
      // The start could not read the file, and the exit cannot either: it says so and leaves
      // what is there alone.
      app.Command(ids::ToolButton6);
      AnswerExit(app, IDYES);
      ExpectReported(app, L"Cannot open file", c.folderName);
      ExpectStillRunning(app);
    });
  }
}

}  // namespace
}  // namespace dorvane::e2e
