// The program's files at the edges real use reaches, against the real Dorvane.exe: a log too big
// for the 32-bit program to hold, a folder where the files may be written but none created, the
// temporary files an earlier failure left, a folder named outside code page 936. What must hold:
// nothing is lost, and the user is never kept from leaving the program.
//
// Usage: e2e_file_edges [gtest flags] PATH\TO\Dorvane.exe RUNS_FOLDER win64|win32
#include <gtest/gtest.h>

#include <algorithm>

#include "driver.h"
#include "host_folder.h"
#include "scenario_support.h"
#include "ui/control_ids.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;
using test::FolderWithoutCreation;

// No timer tick during a scenario.
const char kQuietSetUp[] = "[TimeSet]\r\ntime=600\r\n";

const std::vector<std::string> kEarlier = {"2026/1/2 8:00:00: 启动软件",
                                           "2026/1/2 9:30:00: 关闭软件"};

std::string ShowNames(const std::vector<std::wstring>& names) {
  std::string out;
  for (const auto& name : names) out += " [" + ToUtf8(name) + "]";
  return out;
}

bool AnyTemporary(const std::vector<std::wstring>& names) {
  return std::any_of(names.begin(), names.end(),
                     [](const std::wstring& n) { return n.rfind(L"~Dorvane", 0) == 0; });
}

// What kept the program from ending after an exit: the box it shows, if any.
testing::AssertionResult WhyNoExit(bool ended, const App& app) {
  if (ended) return testing::AssertionSuccess();
  const auto boxes = app.Boxes();
  return testing::AssertionFailure()
         << "the exit did not end the program"
         << (boxes.empty() ? std::string() : ": " + Show(DescribeBox(boxes.front()).text));
}

// ---------------------------------------------------------------------------------------------
// A folder where the files may be written but not created

// A save that insists on a new file would fail every exit with "Cannot create file
// ...LogList.dat", naming a file the user may write, and the user could not leave the program.
// The exit writes each file in place, as a plain write does, and the program ends with
// everything saved.
TEST(FileEdges, AFolderWhereFilesMayBeWrittenButNotCreatedStillTakesTheExitsSave) {
  ScenarioFolder folder(g_runs, RunName());
  // No line end after the address: the save that happened adds one, so it shows.
  const std::string urls = ClosedLoopbackUrl();
  folder.Write("UrlList.dat", urls);
  folder.Write("LogList.dat", JoinCrLf(kEarlier));
  folder.Write("SetUp.ini", kQuietSetUp);
  App app(g_exe, folder);
  const auto log = Log(app);
  ASSERT_EQ(log.size(), kEarlier.size() + 1) << Show(log);

  FolderWithoutCreation locked(folder.Dir(), Deadline(30000));
  if (!locked.Active()) GTEST_SKIP() << "the folder could not be made one where nothing is created";
  EXPECT_EQ(locked.Refused(), DWORD{ERROR_ACCESS_DENIED});
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ASSERT_TRUE(WhyNoExit(app.WaitExit(), app));
  locked.Lift();
  const auto saved = FileLines(folder, "LogList.dat");
  ASSERT_EQ(saved.size(), log.size() + 1) << Show(Wide(saved));
  EXPECT_EQ(std::vector<std::string>(saved.begin(), saved.end() - 1), ToAnsi(log));
  EXPECT_TRUE(IsLogLine(saved.back(), ToAnsi(kClosed))) << saved.back();
  EXPECT_EQ(folder.Read("UrlList.dat"), urls + "\r\n");
  EXPECT_FALSE(AnyTemporary(test::NamesIn(folder.Dir()))) << ShowNames(test::NamesIn(folder.Dir()));
}

// A temporary file an earlier failed save left (one the user may not remove, say) is removed by
// the next save that succeeds; the user's files with names like it stay.
TEST(FileEdges, TemporaryFilesAnEarlierSaveLeftAreRemovedAtTheNextExit) {
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
  folder.Write("LogList.dat", JoinCrLf(kEarlier));
  folder.Write("SetUp.ini", kQuietSetUp);
  folder.Write("~Dorvane00C0FFEE.tmp", "half a save");
  folder.Write("~Dorvane-notes.tmp", "the user's");
  App app(g_exe, folder);
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ASSERT_TRUE(app.WaitExit()) << "the exit did not end the program";
  EXPECT_EQ(test::NamesIn(folder.Dir()),
            (std::vector<std::wstring>{L"Dorvane.exe", L"LogList.dat", L"SetUp.ini", L"UrlList.dat",
                                       L"~Dorvane-notes.tmp"}))
      << ShowNames(test::NamesIn(folder.Dir()));
  EXPECT_EQ(folder.Read("~Dorvane-notes.tmp"), "the user's");
}

// ---------------------------------------------------------------------------------------------
// A log too big for the 32-bit program to hold

// A LogList.dat of 1.75 GB: the earlier lines, then a sparse stretch (which reads as NULs, where
// the text list rules stop). The i686 program cannot have one piece of memory that size, so the
// start cannot show the log; that is swallowed, as the start does. An exit that read the file
// whole again for its merge would fail the same way at every exit, so no run's lines would ever
// reach the file: it copies the earlier lines piece by piece, and the export gives the same
// whole log.
TEST(FileEdges, ALogTooBigToLoadGetsTheRunsLinesAndExportsWhole) {
  if (ExecutableMachine(g_exe) != IMAGE_FILE_MACHINE_I386) {
    GTEST_SKIP() << "the x86-64 program can hold a log of this size; the 32-bit product cannot";
  }
  ScenarioFolder folder(g_runs, RunName());
  folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
  folder.Write("SetUp.ini", kQuietSetUp);
  // The last earlier line has no line end: the copy gives it one, as a load would.
  const std::string earlier = JoinCrLf(kEarlier) + "2026/1/2 9:45:00: 检测间隔设30秒";
  folder.Write("LogList.dat", earlier);
  {
    HANDLE h = CreateFileW(folder.Path("LogList.dat").c_str(), GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    size.QuadPart = 1792ll << 20;
    const bool grown = SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    ASSERT_TRUE(grown) << "cannot make the file 1.75 GB long";
  }
  const std::vector<std::string> earlierLines = {kEarlier[0], kEarlier[1],
                                                 "2026/1/2 9:45:00: 检测间隔设30秒"};

  App app(g_exe, folder);
  const auto log = Log(app);
  ASSERT_EQ(log.size(), 1u) << "the start showed the log after all:" << Show(log);
  EXPECT_TRUE(IsLogLine(log.back(), kStarted)) << Show(log.back());

  app.Command(ids::N4);
  // The save dialog of the emulated program takes its time to come up on a loaded machine.
  Box dialog = app.WaitBoxTitled(kSaveTitle, 30000);
  app.SaveAs(dialog, folder.Path("export.txt"));
  Expect([&] { return folder.Exists("export.txt"); }, "the export");
  app.Settle();
  EXPECT_TRUE(app.Boxes().empty()) << Show(DescribeBox(app.Boxes().front()).text);
  const auto exported = FileLines(folder, "export.txt");
  ASSERT_EQ(exported.size(), earlierLines.size() + 1) << Show(Wide(exported));
  EXPECT_EQ(std::vector<std::string>(exported.begin(), exported.end() - 1), earlierLines);
  EXPECT_EQ(exported.back(), ToAnsi(log.back()));

  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ASSERT_TRUE(WhyNoExit(app.WaitExit(30000), app));
  const auto saved = FileLines(folder, "LogList.dat");
  ASSERT_EQ(saved.size(), earlierLines.size() + 2) << Show(Wide(saved));
  EXPECT_EQ(std::vector<std::string>(saved.begin(), saved.begin() + 3), earlierLines);
  EXPECT_EQ(saved[3], ToAnsi(log.back()));
  EXPECT_TRUE(IsLogLine(saved[4], ToAnsi(kClosed))) << saved[4];
}

// ---------------------------------------------------------------------------------------------
// A folder named outside code page 936

// The program's folder has a name code page 936 cannot hold. Looked for under a name with "?"
// in it, every load would fail and every exit would be refused, so the user could not leave the
// program: the files are read and written there, with their texts in code page 936.
TEST(FileEdges, AFolderNamedOutsideTheCodePageHoldsTheProgramsFiles) {
  // Korean, an emoji and a kanji of Japanese use (U+20B9F), all in UTF-8.
  ScenarioFolder folder(g_runs,
                        RunName() + ".\xEA\xB8\xB0\xEB\xA1\x9D\xF0\x9F\x93\x9D\xF0\xA0\xAE\x9F");
  const std::vector<std::string> urls = {ClosedLoopbackUrl()};
  folder.Write("UrlList.dat", JoinCrLf(urls));
  folder.Write("LogList.dat", JoinCrLf(kEarlier));
  folder.Write("SetUp.ini", "[TimeSet]\r\ntime=590\r\n");
  App app(g_exe, folder);
  EXPECT_EQ(Show(app.Text(ids::SpinEdit1)), "590");
  EXPECT_EQ(app.Items(ids::ListBox1), Wide(urls));
  const auto log = Log(app);
  ASSERT_EQ(log.size(), kEarlier.size() + 1) << Show(log);

  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ASSERT_TRUE(WhyNoExit(app.WaitExit(), app));
  const auto saved = FileLines(folder, "LogList.dat");
  ASSERT_EQ(saved.size(), log.size() + 1) << Show(Wide(saved));
  EXPECT_EQ(std::vector<std::string>(saved.begin(), saved.end() - 1), ToAnsi(log));
  EXPECT_TRUE(IsLogLine(saved.back(), ToAnsi(kClosed))) << saved.back();
}

}  // namespace
}  // namespace dorvane::e2e
