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

// One closed loopback address, the earlier log and an interval of `seconds` in `folder`; the
// addresses written.
std::vector<std::string> WriteTheThreeFiles(const ScenarioFolder& folder, int seconds) {
  const std::vector<std::string> urls = {ClosedLoopbackUrl()};
  folder.Write("UrlList.dat", JoinCrLf(urls));
  folder.Write("LogList.dat", JoinCrLf(kEarlier));
  folder.Write("SetUp.ini", "[TimeSet]\r\ntime=" + std::to_string(seconds) + "\r\n");
  return urls;
}

// Whether the started program shows what WriteTheThreeFiles wrote.
testing::AssertionResult ReadTheThreeFiles(const App& app, const std::vector<std::string>& urls,
                                           int seconds) {
  const std::string interval = Show(app.Text(ids::SpinEdit1));
  const auto addresses = app.Items(ids::ListBox1);
  const auto log = Log(app);
  if (interval == std::to_string(seconds) && addresses == Wide(urls) &&
      log.size() == kEarlier.size() + 1) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "interval " << interval << ", addresses" << Show(addresses) << ", log" << Show(log);
}

// ---------------------------------------------------------------------------------------------
// A folder where the files may be written but not created

// A save that insists on a new file would fail every exit with "Cannot create file
// ...LogList.dat", naming a file the user may write, and the user could not leave the program.
// The exit writes the log in place, as a plain write does, and the program ends with everything
// saved.
TEST(FileEdges, AFolderWhereFilesMayBeWrittenButNotCreatedStillTakesTheExitsSave) {
  ScenarioFolder folder(g_runs, RunName());
  // No line end after the address: the file holds the list all the same, so the exit leaves it
  // as it is.
  const std::string urls = ClosedLoopbackUrl();
  folder.Write("UrlList.dat", urls);
  folder.Write("LogList.dat", JoinCrLf(kEarlier));
  folder.Write("SetUp.ini", kQuietSetUp);
  App app(g_exe, folder);
  const auto log = Log(app);
  ASSERT_EQ(log.size(), kEarlier.size() + 1) << Show(log);

  FolderWithoutCreation locked(folder.Dir(), Deadline(30000));
  if (!locked.Active()) GTEST_SKIP() << locked.Why();
  EXPECT_EQ(locked.Refused(), DWORD{ERROR_ACCESS_DENIED});
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ASSERT_TRUE(WhyNoExit(app.WaitExit(), app));
  locked.Lift();
  const auto saved = FileLines(folder, "LogList.dat");
  ASSERT_EQ(saved.size(), log.size() + 1) << Show(Wide(saved));
  EXPECT_EQ(std::vector<std::string>(saved.begin(), saved.end() - 1), ToAnsi(log));
  EXPECT_TRUE(IsLogLine(saved.back(), ToAnsi(kClosed))) << saved.back();
  EXPECT_EQ(folder.Read("UrlList.dat"), urls);
  EXPECT_FALSE(AnyTemporary(test::NamesIn(folder.Dir()))) << ShowNames(test::NamesIn(folder.Dir()));
}

// What earlier saves left: the whole temporary file of an address list whose last rename a
// power cut undid (FAT32, exFAT), and one of the log cut off while being written. The start
// reads the address list from the whole one, which becomes the file; the exit's save removes
// the cut-off one. Files of the older temporary names and the user's files with names like
// them stay.
TEST(FileEdges, TheStartTakesAWholeTemporaryFileForTheMissingFileAndTheExitRemovesTheRest) {
  ScenarioFolder folder(g_runs, RunName());
  const std::vector<std::string> urls = {ClosedLoopbackUrl()};
  folder.Write("~Dorvane-00C0FFEE-whole-UrlList.dat", JoinCrLf(urls));
  folder.Write("LogList.dat", JoinCrLf(kEarlier));
  folder.Write("~Dorvane-0BADF00D-part-LogList.dat", "half a save");
  folder.Write("SetUp.ini", kQuietSetUp);
  folder.Write("~Dorvane00C0FFEE.tmp", "an older program's");
  folder.Write("~Dorvane-notes.tmp", "the user's");
  App app(g_exe, folder);
  EXPECT_EQ(app.Items(ids::ListBox1), Wide(urls)) << Show(app.Items(ids::ListBox1));
  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ASSERT_TRUE(app.WaitExit()) << "the exit did not end the program";
  EXPECT_EQ(test::NamesIn(folder.Dir()),
            (std::vector<std::wstring>{L"Dorvane.exe", L"LogList.dat", L"SetUp.ini", L"UrlList.dat",
                                       L"~Dorvane-notes.tmp", L"~Dorvane00C0FFEE.tmp"}))
      << ShowNames(test::NamesIn(folder.Dir()));
  EXPECT_EQ(folder.Read("UrlList.dat"), JoinCrLf(urls));
  EXPECT_EQ(folder.Read("~Dorvane-notes.tmp"), "the user's");
  EXPECT_EQ(folder.Read("~Dorvane00C0FFEE.tmp"), "an older program's");
}

// ---------------------------------------------------------------------------------------------
// A log too big for the 32-bit program to hold

// A LogList.dat of 3.5 GB: the earlier lines, then a sparse stretch (which reads as NULs, where
// the text list rules stop). The i686 program cannot have one piece of memory that size, even
// with the 4 GB of address space it has on 64-bit Windows, so the start cannot show the log;
// that is swallowed, as the start does. An exit that read the file whole again for its merge
// would fail the same way at every exit, so no run's lines would ever reach the file: it copies
// the earlier lines piece by piece, and the export gives the same whole log.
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
    size.QuadPart = 3584ll << 20;
    const bool grown = SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    ASSERT_TRUE(grown) << "cannot make the file 3.5 GB long";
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
// An export onto the program's own log

// The same folder as a path through Wine's drive Z:, which maps the host's root: another spelling
// of one folder, as a mapped drive and its UNC path are on Windows.
std::wstring ThroughDriveZ(const std::wstring& dir) {
  const std::string unix = test::UnixPath(dir);
  if (unix.empty()) return {};
  std::wstring path = L"Z:" + FromUtf8(unix);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// LogList.dat was held at start, so the log shows this run's lines only. The user exports it
// onto LogList.dat itself, under its own path or another spelling of it. The export put this
// run's lines after the file's and the exit put them there again, each line twice; under
// another spelling the export was refused as "in use by another process", the program's own
// handle. The export now counts as the log's save, and the exit adds only what came after it.
TEST(FileEdges, AnExportOntoTheLogItselfIsItsSave) {
  const struct {
    const char* name;
    bool throughDriveZ;
  } cases[] = {{"its own path", false}, {"another drive's path to it", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScenarioFolder folder(g_runs, RunName(c.throughDriveZ ? ".z" : ".own"));
    folder.Write("UrlList.dat", JoinCrLf({ClosedLoopbackUrl()}));
    folder.Write("LogList.dat", JoinCrLf(kEarlier));
    folder.Write("SetUp.ini", kQuietSetUp);
    std::wstring target = folder.Path("LogList.dat");
    if (c.throughDriveZ) {
      const std::wstring z = ThroughDriveZ(folder.Dir());
      if (z.empty()) GTEST_SKIP() << "the folder has no path on the host";
      target = z + L"\\LogList.dat";
    }
    HeldOpen holder(folder, "LogList.dat");
    App app(g_exe, folder);
    const auto atStart = Log(app);
    ASSERT_EQ(atStart.size(), 1u) << "the start read the held log:" << Show(atStart);
    holder.Release();

    app.Command(ids::N4);
    Box dialog = app.WaitBoxTitled(kSaveTitle, 30000);
    app.SaveAs(dialog, target);
    std::vector<std::string> exported = kEarlier;
    exported.push_back(ToAnsi(atStart.front()));
    // Read as it comes: the save holds the file unshared for a moment.
    Expect([&] { return folder.Read("LogList.dat") == JoinCrLf(exported); }, "the export");
    app.Settle();
    EXPECT_TRUE(app.Boxes().empty()) << Show(DescribeBox(app.Boxes().front()).text);

    app.Command(ids::ToolButton6);
    AnswerExit(app, IDYES);
    ASSERT_TRUE(WhyNoExit(app.WaitExit(), app));
    const auto saved = FileLines(folder, "LogList.dat");
    ASSERT_EQ(saved.size(), exported.size() + 1) << Show(Wide(saved));
    EXPECT_EQ(std::vector<std::string>(saved.begin(), saved.end() - 1), exported);
    EXPECT_TRUE(IsLogLine(saved.back(), ToAnsi(kClosed))) << saved.back();
  }
}

// ---------------------------------------------------------------------------------------------
// The deepest folder a start allows

// Dorvane.exe at a path of 259 characters, so SetUp.ini's is 257. The settings file's path went
// to the profile functions in the extended form (\\?\), which they do not take: the interval read
// as 15, not the file's 20. It now goes in the plain form below MAX_PATH, and the Apply writes
// the file there.
TEST(FileEdges, AProgramAtTheDeepestPathReadsAndWritesItsSettings) {
  const std::size_t folderLength = 259 - std::wstring(L"\\Dorvane.exe").size();
  std::string name = RunName();
  const std::size_t fixed = g_runs.size() + 1;
  if (fixed + name.size() + 2 > folderLength) GTEST_SKIP() << "the runs folder is too deep";
  while (fixed + name.size() < folderLength) {
    const std::size_t left = folderLength - fixed - name.size();
    // Folders of up to 100 characters each; the last takes what is left.
    const std::size_t part = std::min<std::size_t>(left - 1, 100);
    if (part == 0) {
      name += "d";
      break;
    }
    name += "\\" + std::string(part, 'd');
  }
  ScenarioFolder folder(g_runs, name);
  ASSERT_EQ(folder.Path("Dorvane.exe").size(), 259u);
  const auto urls = WriteTheThreeFiles(folder, 20);
  App app(g_exe, folder);
  ASSERT_TRUE(ReadTheThreeFiles(app, urls, 20));

  app.Command(ids::ToolButton7);
  Expect([&] { return app.Visible(ids::SpinEdit1); }, "the settings page");
  app.SetText(ids::SpinEdit1, L"30");
  Expect([&] { return app.Enabled(ids::Button1); }, "a change to enable Apply");
  app.Click(ids::Button1);
  Expect([&] { return Log(app).size() == kEarlier.size() + 2; }, "the interval line");
  app.Settle();
  EXPECT_TRUE(app.Boxes().empty()) << Show(DescribeBox(app.Boxes().front()).text);
  EXPECT_EQ(folder.Read("SetUp.ini").value_or(""), "[TimeSet]\r\ntime=30\r\n");
}

// ---------------------------------------------------------------------------------------------
// List files Notepad saved

// Lines in the encodings Notepad saves, each with its byte-order mark.
std::string Utf16Le(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}
std::string Utf16Be(const std::wstring& text) {
  std::string bytes = "\xFE\xFF";
  for (wchar_t c : text) {
    bytes += static_cast<char>((c >> 8) & 0xFF);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}
std::string Utf8WithMark(const std::wstring& text) { return "\xEF\xBB\xBF" + ToUtf8(text); }

// A UTF-16 UrlList.dat was one junk entry (its reading stopped at the first NUL) that the exit
// then wrote over the user's list; with UTF-8's mark the first address carried three stray bytes
// and never answered. A file with a byte-order mark is read in the encoding it names, converted
// to code page 936 (a character it cannot hold, the Korean 한, becomes '?'), and saved in code
// page 936 without a mark: the log, which gains the run's lines. The address file holds the list
// as it was read, so the exit leaves it as it is, its 한 included.
TEST(FileEdges, ListFilesNotepadSavedWithAByteOrderMarkAreReadInTheirEncoding) {
  const std::wstring url = FromAnsi(ClosedLoopbackUrl());
  const std::wstring other = L"http://127.0.0.1:1/日志한";
  const std::vector<std::wstring> shownUrls = {url, L"http://127.0.0.1:1/日志?"};
  const std::wstring urlText = url + L"\r\n" + other + L"\r\n";
  const std::wstring logText = FromAnsi(JoinCrLf(kEarlier));
  const struct {
    const char* name;
    const char* folder;
    std::string urls;
    std::string log;
  } cases[] = {
      {"UTF-16 (Notepad's Unicode) addresses, a UTF-8 log", ".utf16", Utf16Le(urlText),
       Utf8WithMark(logText)},
      {"UTF-8 addresses, a big-endian UTF-16 log", ".utf8", Utf8WithMark(urlText),
       Utf16Be(logText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScenarioFolder folder(g_runs, RunName(c.folder));
    folder.Write("UrlList.dat", c.urls);
    folder.Write("LogList.dat", c.log);
    folder.Write("SetUp.ini", kQuietSetUp);
    App app(g_exe, folder);
    EXPECT_EQ(app.Items(ids::ListBox1), shownUrls) << Show(app.Items(ids::ListBox1));
    const auto log = Log(app);
    ASSERT_EQ(log.size(), kEarlier.size() + 1) << Show(log);
    EXPECT_EQ(std::vector<std::wstring>(log.begin(), log.end() - 1), Wide(kEarlier));

    app.Command(ids::ToolButton6);
    AnswerExit(app, IDYES);
    ASSERT_TRUE(WhyNoExit(app.WaitExit(), app));
    EXPECT_EQ(folder.Read("UrlList.dat"), c.urls);
    const auto saved = FileLines(folder, "LogList.dat");
    ASSERT_EQ(saved.size(), log.size() + 1) << Show(Wide(saved));
    EXPECT_EQ(std::vector<std::string>(saved.begin(), saved.end() - 1), ToAnsi(log));
  }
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
  const auto urls = WriteTheThreeFiles(folder, 590);
  App app(g_exe, folder);
  ASSERT_TRUE(ReadTheThreeFiles(app, urls, 590));
  const auto log = Log(app);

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
