// The file layer under the exit's and the session's saves: a file's stamp tells a change without
// a read of its bytes, the session's save adds only the log's new lines to a file nothing else
// changed, a protected address file lets the user leave, and an export that makes LogList.dat
// is the log's save.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "error_of.h"
#include "fakes.h"
#include "files.h"
#include "full_disk.h"
#include "monitor.h"
#include "test_support.h"
#include "text_list_file.h"

namespace dorvane {
namespace {

using test::ErrorOf;
using test::ScratchFolder;
using Lines = std::vector<std::string>;

// The file's number on its volume, which a rename of another file over it changes.
unsigned long long FileNumber(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return known ? (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow
               : 0;
}

// Gives the file the last write time `time` (a FILETIME as one number), as a change made at
// another moment would.
void SetWriteTime(const std::string& path, unsigned long long time) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
}

// Overwrites the file's first bytes with `bytes` where it is, as an editor that saves in place.
void OverwriteInPlace(const std::string& path, const std::string& bytes) {
  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr));
  CloseHandle(h);
}

// What another program may do to the log file between the program's stamp and its append; each
// change keeps as much of the stamp as it can, so that the part left tells.
TEST(FileStamp, AnAppendGoesOnlyToAFileNothingChanged) {
  const std::string old = "a\r\nb\r\n";
  const struct {
    const char* name;
    std::function<void(const std::string& path, const FileStamp& stamp)> meanwhile;
    bool appended;
  } cases[] = {
      {"nothing", [](const std::string&, const FileStamp&) {}, true},
      {"grown by another program",
       [](const std::string& path, const FileStamp& stamp) {
         test::WriteBytes(path, "a\r\nb\r\nc\r\n");
         SetWriteTime(path, stamp.writeTime);
       },
       false},
      {"rewritten in place, as long as before",
       [](const std::string& path, const FileStamp& stamp) {
         OverwriteInPlace(path, "x");
         SetWriteTime(path, stamp.writeTime + 10000000);
       },
       false},
      {"replaced by another file, as long and as old",
       [](const std::string& path, const FileStamp& stamp) {
         const std::string other = path + ".new";
         test::WriteBytes(other, "y\r\nz\r\n");
         SetWriteTime(other, stamp.writeTime);
         ASSERT_TRUE(MoveFileExA(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
       },
       false},
      {"made read-only by the user",
       [](const std::string& path, const FileStamp&) {
         ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
       },
       false},
      {"deleted", [](const std::string& path, const FileStamp&) { DeleteFileA(path.c_str()); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    Win32FileSystem fs;
    const std::string path = folder / "LogList.dat";
    test::WriteBytes(path, old);
    const std::optional<FileStamp> stamp = fs.Stamp(path);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, old.size());
    c.meanwhile(path, *stamp);
    const std::string before = test::ReadBytes(path);
    EXPECT_EQ(fs.AppendIfUnchanged(path, *stamp, "run\r\n"), c.appended);
    EXPECT_EQ(test::ReadBytes(path), c.appended ? old + "run\r\n" : before);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// The stamp is the file's, whatever path reaches it; a file that is not there has none, and the
// append does not make one.
TEST(FileStamp, OneFileOneStampNoFileNone) {
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string path = folder / "LogList.dat";
  EXPECT_FALSE(fs.Stamp(path).has_value());
  EXPECT_FALSE(fs.AppendIfUnchanged(path, FileStamp{}, "run\r\n"));
  EXPECT_EQ(test::ReadBytes(path), "<missing>");
  test::WriteBytes(path, "a\r\n");
  test::WriteBytes(folder / "Other.dat", "a\r\n");
  EXPECT_EQ(fs.Stamp(path), fs.Stamp(folder / "LOGLIST.DAT"));
  ASSERT_TRUE(fs.Stamp(folder / "Other.dat").has_value());
  EXPECT_NE(fs.Stamp(path)->index, fs.Stamp(folder / "Other.dat")->index);
}

// A full disk mid-append: what could not all be written is cut off again, and the append retried
// with room adds the lines once.
TEST(FileStamp, AFailedAppendLeavesTheFileAsItWas) {
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string path = folder / "LogList.dat";
  test::WriteBytes(path, "a\r\nb\r\n");
  std::optional<FileStamp> stamp = fs.Stamp(path);
  ASSERT_TRUE(stamp.has_value());
  {
    test::FullDisk full(3);
    EXPECT_EQ(ErrorOf([&] { fs.AppendIfUnchanged(path, *stamp, "run 1\r\nrun 2\r\n"); }),
              "Stream write error");
    EXPECT_TRUE(full.Refused()) << "the disk was never found full";
  }
  EXPECT_EQ(test::ReadBytes(path), "a\r\nb\r\n");
  // The cut changed the file's write time, if nothing else: the file is asked again.
  stamp = fs.Stamp(path);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_TRUE(fs.AppendIfUnchanged(path, *stamp, "run 1\r\nrun 2\r\n"));
  EXPECT_EQ(test::ReadBytes(path), "a\r\nb\r\nrun 1\r\nrun 2\r\n");
}

// The window's stand-ins around the logic; the files are the real ones, in `folder`.
struct Rig {
  explicit Rig(const std::string& folder) : dir(folder + "\\") {}
  std::string dir;
  testing::Journal journal;
  testing::FakeList addresses{journal, "addresses"};
  testing::FakeList statuses{journal, "statuses"};
  testing::FakeList log{journal, "log"};
  testing::FakeBanner banner;
  testing::FakeProbe probe;
  testing::FakeCursor cursor;
  testing::FakeTimer timer{journal};
  testing::FakeClock clock;
  testing::FakePrompts prompts{journal};
  testing::FakeProfile profile{journal};
  Win32FileSystem files;
  testing::FakeTextField addressField;
  testing::FakeIntervalField intervalField;
  testing::FakeWindow window{journal};
  Monitor monitor{MonitorParts{addresses, statuses, log, banner, probe, cursor, timer, clock,
                               prompts, profile, files, addressField, intervalField, window, dir}};
};

const std::string kEarlierLog = "2026/1/2 8:00:00: 启动软件\r\n2026/1/2 9:00:00: 关闭软件\r\n";

// At the session's end the log file that the start read, and that nothing changed since, is the
// same file afterwards, with the run's lines after its own: it was added to, not written anew. A
// file the rules had to change (other line ends) is written whole once, and added to after.
TEST(SessionSaves, TheLogFileGetsOnlyTheRunsLines) {
  const struct {
    const char* name;
    std::string earlier;
    bool sameFileAtQuery;
  } cases[] = {
      {"as the program writes it", kEarlierLog, true},
      {"with other line ends", "2026/1/2 8:00:00: 启动软件\n2026/1/2 9:00:00: 关闭软件\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    test::WriteBytes(folder / "UrlList.dat", "http://127.0.0.1:1\r\n");
    test::WriteBytes(folder / "LogList.dat", c.earlier);
    const unsigned long long number = FileNumber(folder / "LogList.dat");
    Rig rig(folder.Path());
    rig.monitor.StartSequence();
    rig.monitor.AppendLogLine(": 网络通路");

    ASSERT_TRUE(rig.monitor.SessionMayEnd(false));
    EXPECT_EQ(FileNumber(folder / "LogList.dat") == number, c.sameFileAtQuery);
    const unsigned long long atQuery = FileNumber(folder / "LogList.dat");
    rig.monitor.SessionEnds();
    EXPECT_EQ(FileNumber(folder / "LogList.dat"), atQuery) << "the close line was not added";
    EXPECT_EQ(test::ReadBytes(folder / "LogList.dat"),
              kEarlierLog + testing::Line(": 启动软件") + "\r\n" + testing::Line(": 网络通路") +
                  "\r\n" + testing::Line(": 关闭软件") + "\r\n");
  }
}

// A file the user made read-only to protect the address list does not keep them from leaving:
// the list it holds is not written again. An address added meanwhile cannot be saved there: that
// exit reports it with the log saved, and the exit after the user lifts the protection ends with
// one close line.
TEST(SessionSaves, AProtectedAddressFileLetsTheUserLeave) {
  for (const bool added : {false, true}) {
    SCOPED_TRACE(added ? "an address added" : "the list unchanged");
    ScratchFolder folder;
    const std::string urls = folder / "UrlList.dat";
    test::WriteBytes(urls, "http://127.0.0.1:1\r\n");
    ASSERT_TRUE(SetFileAttributesA(urls.c_str(), FILE_ATTRIBUTE_READONLY));
    Rig rig(folder.Path());
    rig.monitor.StartSequence();
    if (added) {
      rig.addressField.text = "127.0.0.1:2";
      rig.monitor.AddAddress(Monitor::AddFrom::Command);
    }
    rig.prompts.answers = {Answer::Yes};
    ASSERT_TRUE(rig.monitor.ExitConfirmation());
    const std::string error = ErrorOf([&] { rig.monitor.ExitSequence(); });
    EXPECT_EQ(rig.monitor.ExitDone(), !added);
    EXPECT_EQ(test::ReadBytes(urls), "http://127.0.0.1:1\r\n");
    EXPECT_NE(GetFileAttributesA(urls.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    Lines log = {testing::Line(": 启动软件")};
    if (!added) {
      EXPECT_EQ(error, "<no error>");
      log.push_back(testing::Line(": 关闭软件"));
      EXPECT_EQ(SplitTextList(test::ReadBytes(folder / "LogList.dat")), log);
      continue;
    }
    EXPECT_EQ(error.rfind("Cannot create file", 0), 0u) << error;
    EXPECT_EQ(SplitTextList(test::ReadBytes(folder / "LogList.dat")), log);

    ASSERT_TRUE(SetFileAttributesA(urls.c_str(), FILE_ATTRIBUTE_NORMAL));
    rig.prompts.answers = {Answer::Yes};
    ASSERT_TRUE(rig.monitor.ExitConfirmation());
    EXPECT_EQ(ErrorOf([&] { rig.monitor.ExitSequence(); }), "<no error>");
    EXPECT_EQ(test::ReadBytes(urls), "http://127.0.0.1:1\r\nhttp://127.0.0.1:2\r\n");
    log.push_back(testing::Line(": 关闭软件"));
    EXPECT_EQ(SplitTextList(test::ReadBytes(folder / "LogList.dat")), log);
  }
}

// A first run: the user exports the log into the program's folder as LogList.dat, which makes
// the file, then leaves. Every line is in it once.
TEST(SessionSaves, AnExportThatMakesTheLogFileIsItsSave) {
  ScratchFolder folder;
  test::WriteBytes(folder / "UrlList.dat", "http://127.0.0.1:1\r\n");
  Rig rig(folder.Path());
  rig.monitor.StartSequence();
  rig.prompts.savePath = folder / "LogList.dat";
  rig.monitor.ExportLog();
  ASSERT_EQ(SplitTextList(test::ReadBytes(folder / "LogList.dat")),
            Lines{testing::Line(": 启动软件")});
  rig.prompts.answers = {Answer::Yes};
  ASSERT_TRUE(rig.monitor.ExitConfirmation());
  EXPECT_EQ(ErrorOf([&] { rig.monitor.ExitSequence(); }), "<no error>");
  EXPECT_EQ(SplitTextList(test::ReadBytes(folder / "LogList.dat")),
            (Lines{testing::Line(": 启动软件"), testing::Line(": 关闭软件")}));
}

}  // namespace
}  // namespace dorvane
