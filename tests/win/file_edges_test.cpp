// The file layer at the edges real use reaches: a log too big to hold, a folder whose files may
// be written but where none may be created, paths outside code page 936 and past MAX_PATH, a
// file the user may not write, a symbolic link.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "error_of.h"
#include "failing_allocation.h"
#include "fakes.h"
#include "encodings.h"
#include "files.h"
#include "paths.h"
#include "full_disk.h"
#include "host_folder.h"
#include "monitor.h"
#include "profile.h"
#include "safe_save.h"
#include "system_error.h"
#include "test_support.h"
#include "text_lines.h"

namespace dorvane {
namespace {

using test::ErrorOf;
using test::FolderWithoutCreation;
using test::RunHostProgram;
using test::ScratchFolder;
using test::UnixPath;

// Files reached by UTF-16 paths, so that the tests can name any folder.
std::string ReadWide(const std::wstring& path) {
  std::string bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::vector<char> buffer(1 << 16);
  DWORD got = 0;
  while (ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
    bytes.append(buffer.data(), got);
  }
  CloseHandle(h);
  return bytes;
}

void WriteWide(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot write " << Utf8FromWide(path);
  DWORD wrote = 0;
  ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr));
  CloseHandle(h);
}

// Removes a folder and everything in it, at any depth and length of path.
void RemoveTree(const std::wstring& dir) {
  for (const auto& name : test::NamesIn(dir)) {
    const std::wstring child = dir + L"\\" + name;
    if (GetFileAttributesW(child.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(child);
    } else {
      DeleteFileW(child.c_str());
    }
  }
  RemoveDirectoryW(dir.c_str());
}

// What a whole-file read of `earlier` followed by `bytes` gives.
std::string Merged(const std::string& earlier, const std::string& bytes) {
  return std::string(TextLines::FromFileBytes(earlier).FileBytes()) + bytes;
}

// ---------------------------------------------------------------------------------------------
// A log too big to hold

// The earlier file is copied piece by piece, and gives the bytes a whole read gives: a line end
// cut between two pieces (CR at the end of one, LF at the start of the next) included, wherever
// the pieces are cut. Both the exit's merge (the file into itself) and the export (into another
// file) go this way.
TEST(FileEdges, AMergeGivesWhatAWholeReadGivesWhereverThePiecesAreCut) {
  using namespace std::string_literals;
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"CR LF lines", "a\r\nb\r\n"},
      {"last line without its end", "a\r\nb"},
      {"lone CR and lone LF", "a\rb\nc\n\rd"},
      {"stops at NUL", "a\r\nb\0c\r\n"s},
  };
  // A CR LF, a lone CR and a CR before a NUL astride every power-of-two boundary from 4 KiB to
  // 1 MiB: whatever piece size the copy uses, one of these falls on its edge.
  for (std::size_t boundary = 4096; boundary <= (1u << 20); boundary *= 2) {
    const std::string before(boundary - 1, 'x');
    cases.push_back({"CR LF at " + std::to_string(boundary), before + "\r\ny\r\n"});
    cases.push_back({"lone CR at " + std::to_string(boundary), before + "\ry"});
    cases.push_back({"CR then NUL at " + std::to_string(boundary), before + "\r\0z"s});
  }
  const std::string run = "2026/1/2 9:00:00: 启动软件\r\n";
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string log = folder / "LogList.dat";
  const std::string exported = folder / "Export.txt";
  for (const auto& [name, earlier] : cases) {
    SCOPED_TRACE(name);
    test::WriteBytes(log, earlier);
    test::WriteBytes(exported, "what the export replaces");
    fs.WriteAfterTextList(exported, log, run);
    EXPECT_TRUE(test::ReadBytes(exported) == Merged(earlier, run)) << "the export";
    EXPECT_TRUE(test::ReadBytes(log) == earlier) << "the export changed the log";
    fs.WriteAfterTextList(log, log, run);
    EXPECT_TRUE(test::ReadBytes(log) == Merged(earlier, run)) << "the exit's merge";
  }
  // A missing earlier file adds nothing; one held open for writing is reported and the target
  // keeps its bytes.
  DeleteFileA(log.c_str());
  fs.WriteAfterTextList(exported, log, run);
  EXPECT_EQ(test::ReadBytes(exported), run);
  test::WriteBytes(log, "a\r\n");
  HANDLE held = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The export names the file the user chose; the exit's merge, the log it could not read.
  EXPECT_EQ(ErrorOf([&] { fs.WriteAfterTextList(exported, log, "b\r\n"); }),
            "Cannot create file \"" + exported + "\". " + SystemErrorText(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ErrorOf([&] { fs.WriteAfterTextList(log, log, "b\r\n"); }),
            "Cannot open file \"" + log + "\". " + SystemErrorText(ERROR_SHARING_VIOLATION));
  CloseHandle(held);
  EXPECT_EQ(test::ReadBytes(exported), run);
  EXPECT_EQ(test::ReadBytes(log), "a\r\n");
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Export.txt", "LogList.dat"}));
}

// A file with a byte-order mark (UTF-8, UTF-16 of either order) is read in its encoding and
// converted to code page 936, by the whole-file read and by the merge's piecewise copy alike,
// wherever a character falls between two pieces; a character code page 936 cannot hold becomes
// what the system's conversion makes of it.
TEST(FileEdges, AFileWithAByteOrderMarkIsReadInItsEncodingWholeOrInPieces) {
  const std::wstring tail = L"日志\U0001F4DD한\r\nb\nc";
  const struct {
    const char* name;
    std::string mark;
    int unit;  // bytes of one UTF-16 code unit; 0 for UTF-8
    bool bigEndian;
  } encodings[] = {
      {"UTF-8", "\xEF\xBB\xBF", 0, false},
      {"UTF-16 LE", "\xFF\xFE", 2, false},
      {"UTF-16 BE", "\xFE\xFF", 2, true},
  };
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string log = folder / "LogList.dat";
  const std::string exported = folder / "Export.txt";
  const std::string run = "run\r\n";
  for (const auto& e : encodings) {
    // The characters after the filler straddle the copy's piece boundary (a power of two from
    // 4 KiB to 1 MiB) at every offset.
    for (std::size_t boundary = 4096; boundary <= (1u << 20); boundary *= 2) {
      for (std::size_t shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(std::string(e.name) + " at " + std::to_string(boundary) + " - " +
                     std::to_string(shift));
        const std::size_t fillerChars =
            (boundary - e.mark.size() - shift) / (e.unit ? e.unit : 1) - 1;
        const std::wstring text = std::wstring(fillerChars, L'x') + tail;
        std::string bytes = e.mark;
        if (e.unit == 0) {
          bytes += Utf8FromWide(text);
        } else {
          for (wchar_t ch : text) {
            const char lo = static_cast<char>(ch & 0xFF);
            const char hi = static_cast<char>((ch >> 8) & 0xFF);
            bytes += e.bigEndian ? hi : lo;
            bytes += e.bigEndian ? lo : hi;
          }
        }
        test::WriteBytes(log, bytes);
        const int n = WideCharToMultiByte(936, 0, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, nullptr);
        std::string cp936(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(936, 0, text.data(), static_cast<int>(text.size()), cp936.data(), n,
                            nullptr, nullptr);
        ASSERT_NE(cp936.find("日志"), std::string::npos);
        EXPECT_TRUE(fs.ReadAll(log) == cp936) << "the whole-file read";
        fs.WriteAfterTextList(exported, log, run);
        EXPECT_TRUE(test::ReadBytes(exported) == Merged(cp936, run)) << "the piecewise copy";
      }
    }
  }
}

// One file by two paths (another case, Wine's drive Z: onto the host's root) is one file: the
// merge of a log into itself under another spelling copies it, where the program's own handle
// on it refused the write as a file in use.
TEST(FileEdges, OneFileByTwoPathsIsOneFile) {
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string log = folder / "LogList.dat";
  test::WriteBytes(log, "a\nb\r\n");
  test::WriteBytes(folder / "Other.dat", "a\nb\r\n");
  std::string throughZ;
  const std::string unix = UnixPath(WideFromAnsi(folder.Path()));
  if (!unix.empty()) {
    throughZ = "Z:" + unix + "/LogList.dat";
    std::replace(throughZ.begin(), throughZ.end(), '/', '\\');
  }
  const struct {
    const char* name;
    std::string other;
    bool same;
  } cases[] = {
      {"the same path", log, true},
      {"another case", folder / "LOGLIST.DAT", true},
      {"through drive Z:", throughZ, true},
      {"another file", folder / "Other.dat", false},
      {"a file not there", folder / "Missing.dat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other.empty()) continue;
    EXPECT_EQ(fs.SameFile(log, c.other), c.same);
  }
  if (throughZ.empty()) GTEST_SKIP() << "the folder has no path on the host";
  EXPECT_EQ(ErrorOf([&] { fs.WriteAfterTextList(throughZ, log, "run\r\n"); }), "<no error>");
  EXPECT_EQ(test::ReadBytes(log), "a\r\nb\r\nrun\r\n");
}

// A 32-bit program cannot hold a log of several hundred megabytes in one piece. Here no
// allocation may be larger than 4 MiB, and the log is 48 MiB: the start's whole-file read fails,
// as it does there, and so does a merge that reads the file whole; the streamed merge copies it
// and adds the run's lines, with memory that does not grow with the file.
TEST(FileEdges, ALogTooBigToHoldGetsTheRunsLinesAfterIt) {
  ScratchFolder folder;
  const std::string log = folder / "LogList.dat";
  std::string earlier;
  earlier.reserve(50u << 20);
  // Lone LFs, so that every line is rewritten on the way, not copied as it stands.
  for (int i = 0; earlier.size() < (48u << 20); ++i) {
    earlier += "2026/1/2 8:00:00: line " + std::to_string(i) + "\n";
  }
  test::WriteBytes(log, earlier);
  const std::string run = "2026/1/2 9:00:00: 启动软件\r\n2026/1/2 9:30:00: 关闭软件\r\n";
  Win32FileSystem fs;
  {
    test::AllocationCap cap(4u << 20);
    EXPECT_THROW(fs.ReadAll(log), std::bad_alloc);
    EXPECT_THROW(fs.FileSystem::WriteAfterTextList(log, log, run), std::bad_alloc)
        << "a merge that reads the file whole";
    EXPECT_EQ(ErrorOf([&] { fs.WriteAfterTextList(log, log, run); }), "<no error>");
  }
  EXPECT_TRUE(test::ReadBytes(log) == Merged(earlier, run));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"LogList.dat"});
}

// A 32-bit program's string has a limit (max_size(), 2 GiB - 1 with this library), and asking
// it for more throws std::length_error: a file past it that is read, or a log near it that takes
// one more line, runs out of memory (std::bad_alloc, which the exit and the report know), never
// into the string's other error. The second needs a free stretch of address space that long.
TEST(FileEdges, ALogAtTheStringsLimitRunsOutOfMemory) {
  const std::size_t limit = std::string().max_size();
  if (sizeof(void*) > 4) {
    GTEST_SKIP() << "a 64-bit program's string has no limit a file can reach";
  }
  ScratchFolder folder;
  Win32FileSystem fs;
  // A file of the string's limit, holding nothing (sparse): its read is refused at once.
  const std::string huge = folder / "LogList.dat";
  {
    HANDLE h = CreateFileA(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(limit);
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);
  }
  EXPECT_THROW(fs.ReadAll(huge), std::bad_alloc);

  // A log of one long line, a little short of the limit.
  constexpr std::size_t kRoom = 100;
  std::string bytes;
  try {
    bytes.assign(limit - kRoom - 2, 'x');
    bytes += "\r\n";
  } catch (const std::bad_alloc&) {
    GTEST_SKIP() << "no stretch of " << limit << " bytes free in this program's address space";
  }
  TextLines lines = TextLines::FromFileBytes(std::move(bytes));
  ASSERT_EQ(lines.Count(), 1u);
  EXPECT_THROW(lines.Append(std::string(kRoom, 'y')), std::bad_alloc) << "a line past the limit";
  EXPECT_EQ(lines.Count(), 1u);
  // A line that fits: taken, or, with no second stretch of that size, refused as out of memory.
  try {
    lines.Append("short");
    EXPECT_EQ(lines.Count(), 2u);
    EXPECT_EQ(lines.At(1), "short");
  } catch (const std::bad_alloc&) {
    EXPECT_EQ(lines.Count(), 1u);
  }
}

// Written in place, a save first compares the file's bytes with the start of what it writes.
// A 32-bit program has no room for a second copy of a long log: the comparison reads the file in
// pieces of a fixed size. Here no allocation may be longer than 1 MiB, and the log is 12 MiB:
// a log that only gained lines and a file written over with other bytes are both saved.
TEST(FileEdges, ALongFileWrittenInPlaceIsComparedPieceByPiece) {
  ScratchFolder folder;
  const std::string log = folder / "LogList.dat";
  std::string earlier;
  earlier.reserve(13u << 20);
  for (int i = 0; earlier.size() < (12u << 20); ++i) {
    earlier += "2026/1/2 8:00:00: line " + std::to_string(i) + "\r\n";
  }
  const std::string run = "2026/1/2 9:00:00: 启动软件\r\n";
  std::string longer = earlier + run;
  std::string other = earlier;
  other[other.size() / 2] = '#';
  test::WriteBytes(log, earlier);
  FolderWithoutCreation locked(WideFromAnsi(folder.Path()));
  if (!locked.Active()) GTEST_SKIP() << "the folder could not be made one where nothing is created";
  Win32FileSystem fs;
  {
    test::AllocationCap cap(1u << 20);
    EXPECT_EQ(ErrorOf([&] { fs.WriteAll(log, longer); }), "<no error>")
        << "a log that gained lines";
    EXPECT_EQ(ErrorOf([&] { fs.WriteAll(log, other); }), "<no error>") << "other bytes";
    EXPECT_FALSE(cap.Refused());
  }
  locked.Lift();
  std::string saved = test::ReadBytes(log);
  EXPECT_TRUE(saved == other) << saved.size() << " bytes";
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"LogList.dat"});
}

// A log that fills the address space: a 32-bit program after long use has no free stretch long
// enough for a fresh block the size of its log and the margin a block is given. The helper
// reserves every stretch of this program's address space of `kSmall` bytes and more, but for
// one of `room` bytes: a block longer than `kSmall` fits there only, and one longer than
// `room` + 2 * `kSmall` nowhere. It takes the stretches as the system hands them out, so it
// leaves alone whatever the system keeps for itself, on Windows and Wine alike.
class AddressSpaceFill {
 public:
  static constexpr std::size_t kSmall = 1u << 20;
  AddressSpaceFill() { reserved_.reserve(4096); }
  ~AddressSpaceFill() {
    for (void* at : reserved_) VirtualFree(at, 0, MEM_RELEASE);
  }
  AddressSpaceFill(const AddressSpaceFill&) = delete;
  AddressSpaceFill& operator=(const AddressSpaceFill&) = delete;

  // False when no stretch of `room` bytes was there to leave (with `room` 0, none is left).
  bool Fill(std::size_t room) {
    void* kept = room ? VirtualAlloc(nullptr, room, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
    for (std::size_t size = std::size_t{1} << 30; size >= kSmall; size /= 2) {
      while (reserved_.size() < reserved_.capacity()) {
        void* at = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
        if (!at) break;
        reserved_.push_back(at);
      }
    }
    room_ = kept ? reinterpret_cast<std::uintptr_t>(kept) : 0;
    roomSize_ = room;
    if (kept) VirtualFree(kept, 0, MEM_RELEASE);
    return kept != nullptr && reserved_.size() < reserved_.capacity();
  }
  // True when `p` lies in the stretch left of `room` bytes.
  bool InRoom(const void* p) const {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return room_ && at >= room_ && at < room_ + roomSize_;
  }

 private:
  std::vector<void*> reserved_;
  std::uintptr_t room_ = 0;
  std::size_t roomSize_ = 0;
};

// A log view that runs `onShowAll` once it has shown a whole list (the start's load).
class ShowingList : public testing::FakeList {
 public:
  using FakeList::FakeList;
  std::function<void()> onShowAll;
  void ShowAll(const TextLines& lines) override {
    FakeList::ShowAll(lines);
    if (onShowAll) onShowAll();
  }
};

// The window's stand-ins around the logic; the files are the real ones, in `folder`.
struct RigWithFiles {
  explicit RigWithFiles(const std::string& folder) : dir(folder + "\\") {}
  std::string dir;
  testing::Journal journal;
  testing::FakeList addresses{journal, "addresses"};
  testing::FakeList statuses{journal, "statuses"};
  ShowingList log{journal, "log"};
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

// A log whose next line needs a fresh block, where the address space has room for the log and
// its line but not for the margin a block is usually given: the start line is taken all the
// same. At the exit no stretch can hold the log and one more line: the close line goes to the
// file after the log, and the exit goes through.
TEST(FileEdges, ALogThatFillsTheAddressSpaceTakesTheStartAndCloseLines) {
  if (sizeof(void*) > 4) GTEST_SKIP() << "only a 32-bit program's address space can be filled";
  ScratchFolder folder;
  std::string earlier;
  const std::string filler(4000, 'x');
  for (int i = 0; earlier.size() < (32u << 20); ++i) {
    earlier += "2026/1/2 8:00:00: line " + std::to_string(i) + " " + filler + "\r\n";
  }
  test::WriteBytes(folder / "LogList.dat", earlier);
  test::WriteBytes(folder / "UrlList.dat", "http://127.0.0.1:1\r\n");
  RigWithFiles rig(folder.Path());
  const std::string started = testing::Line(": 启动软件") + "\r\n";
  const std::string closed = testing::Line(": 关闭软件") + "\r\n";
  // What happens while the space is full is noted and checked once it is free again: a failed
  // check needs room of its own.
  bool roomLeft = false, inRoom = false, startTaken = false, exitDone = false;
  std::string startError = "<no error>", exitError = "<no error>";
  std::size_t heldBeforeExit = 0, heldAfterExit = 0;
  {
    AddressSpaceFill fill;
    rig.log.onShowAll = [&] {
      // The log and its start line fit in the room; with the usual margin (an eighth, 4 MiB)
      // they fit nowhere.
      if (rig.monitor.Lines(Monitor::List::Log).Count() == 0) return;
      // The stand-in view keeps rows of its own, as a list box does, with room for those to come.
      rig.log.items.reserve(rig.log.items.size() + 16);
      rig.journal.reserve(rig.journal.size() + 64);
      roomLeft = fill.Fill(earlier.size() + AddressSpaceFill::kSmall);
    };
    const auto noting = [](std::string& error, const std::function<void()>& step) {
      try {
        step();
      } catch (const std::exception& e) {
        error = e.what();
      }
    };
    noting(startError, [&] { rig.monitor.StartSequence(); });
    rig.log.onShowAll = nullptr;
    const std::string_view held = rig.monitor.Lines(Monitor::List::Log).FileBytes();
    inRoom = fill.InRoom(held.data());
    startTaken =
        held.size() > started.size() && held.substr(held.size() - started.size()) == started &&
        static_cast<std::size_t>(rig.log.Count()) == rig.monitor.Lines(Monitor::List::Log).Count();
    heldBeforeExit = rig.monitor.Lines(Monitor::List::Log).Count();
    fill.Fill(0);
    rig.prompts.answers = {Answer::Yes};
    if (rig.monitor.ExitConfirmation()) noting(exitError, [&] { rig.monitor.ExitSequence(); });
    exitDone = rig.monitor.ExitDone();
    heldAfterExit = rig.monitor.Lines(Monitor::List::Log).Count();
  }
  ASSERT_TRUE(roomLeft) << "no stretch of the address space was long enough for the log";
  EXPECT_EQ(startError, "<no error>");
  EXPECT_TRUE(inRoom) << "the start line did not need the fresh block";
  EXPECT_TRUE(startTaken) << "the start line is not the last line held and shown";
  EXPECT_EQ(exitError, "<no error>");
  EXPECT_TRUE(exitDone) << "the exit did not go through";
  EXPECT_EQ(heldAfterExit, heldBeforeExit)
      << "the exit found room to hold its line: the space was not full";
  EXPECT_EQ(static_cast<std::size_t>(rig.log.Count()),
            rig.monitor.Lines(Monitor::List::Log).Count())
      << "the log shows a line it does not hold";
  const std::string saved = test::ReadBytes(folder / "LogList.dat");
  EXPECT_TRUE(saved == earlier + started + closed)
      << saved.size() << " bytes; the end: " << saved.substr(saved.size() - 200);
  EXPECT_EQ(test::ReadBytes(folder / "UrlList.dat"), "http://127.0.0.1:1\r\n");
}

// ---------------------------------------------------------------------------------------------
// A folder where the files may be written but not created

// Where no file may be created, the save writes the file in place as a plain write does, and the
// exit's merge adds the run's lines after the file's own; an error names the file that failed.
TEST(FileEdges, AFolderWhereFilesMayBeWrittenButNotCreated) {
  ScratchFolder folder;
  test::WriteBytes(folder / "UrlList.dat", "http://127.0.0.1:1\r\n");
  test::WriteBytes(folder / "LogList.dat", "a\r\nb");
  test::WriteBytes(folder / "Odd.dat", "a\nb\r\n");
  FolderWithoutCreation locked(WideFromAnsi(folder.Path()));
  if (!locked.Active()) GTEST_SKIP() << locked.Why();
  Win32FileSystem fs;
  EXPECT_EQ(ErrorOf([&] { fs.WriteAll(folder / "UrlList.dat", "http://127.0.0.1:2\r\n"); }),
            "<no error>");
  EXPECT_EQ(test::ReadBytes(folder / "UrlList.dat"), "http://127.0.0.1:2\r\n");
  EXPECT_EQ(ErrorOf([&] {
              fs.WriteAfterTextList(folder / "LogList.dat", folder / "LogList.dat", "run\r\n");
            }),
            "<no error>");
  EXPECT_EQ(test::ReadBytes(folder / "LogList.dat"), "a\r\nb\r\nrun\r\n");
  // A file whose own bytes are not what the rules make of them cannot keep its lines without a
  // file to copy them to: the file the user asked for is named, and nothing is written.
  EXPECT_EQ(
      ErrorOf([&] { fs.WriteAfterTextList(folder / "Odd.dat", folder / "Odd.dat", "run\r\n"); }),
      "Cannot create file \"" + (folder / "Odd.dat") + "\". " +
          SystemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(test::ReadBytes(folder / "Odd.dat"), "a\nb\r\n");
  EXPECT_EQ(ErrorOf([&] { fs.WriteAll(folder / "New.dat", "x\r\n"); }),
            "Cannot create file \"" + (folder / "New.dat") + "\". " +
                SystemErrorText(ERROR_ACCESS_DENIED));
  locked.Lift();
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LogList.dat", "Odd.dat", "UrlList.dat"}));
}

// A full disk in such a folder: a save that cannot be made whole leaves each file exactly as it
// was (a longer list is refused before an old byte is overwritten; lines added after a log are
// cut off again), and the save retried once there is room gives every line once.
TEST(FileEdges, AFullDiskWhereNothingMayBeCreatedLeavesEachFileAsItWas) {
  ScratchFolder folder;
  const std::string urls = folder / "UrlList.dat";
  const std::string log = folder / "LogList.dat";
  const std::string exported = folder / "Export.txt";
  const struct {
    const char* name;
    std::string path;
    std::string old;
    std::function<void(Win32FileSystem&)> save;
    std::string saved;
    unsigned freeBytes;
  } cases[] = {
      {"UrlList.dat, another list", urls, "http://127.0.0.1:1\r\n",
       [&](Win32FileSystem& fs) {
         fs.WriteAll(urls, "http://127.0.0.1:2\r\nhttp://127.0.0.1:3\r\n");
       },
       "http://127.0.0.1:2\r\nhttp://127.0.0.1:3\r\n", 4},
      {"LogList.dat, the loaded log saved with the run's lines", log, "a\r\nb\r\n",
       [&](Win32FileSystem& fs) { fs.WriteAll(log, "a\r\nb\r\nrun 1\r\nrun 2\r\n"); },
       "a\r\nb\r\nrun 1\r\nrun 2\r\n", 9},
      {"LogList.dat, the run's lines merged after a log not loaded", log, "a\r\nb",
       [&](Win32FileSystem& fs) { fs.WriteAfterTextList(log, log, "run 1\r\nrun 2\r\n"); },
       "a\r\nb\r\nrun 1\r\nrun 2\r\n", 9},
      {"an export onto a file there", exported, "x\r\n",
       [&](Win32FileSystem& fs) { fs.WriteAfterTextList(exported, log, "run\r\n"); },
       "a\r\nb\r\nrun\r\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(urls, "");
    test::WriteBytes(exported, "");
    test::WriteBytes(log, "a\r\nb\r\n");
    test::WriteBytes(c.path, c.old);
    FolderWithoutCreation locked(WideFromAnsi(folder.Path()));
    if (!locked.Active()) GTEST_SKIP() << locked.Why();
    Win32FileSystem fs;
    {
      test::FullDisk full(c.freeBytes);
      EXPECT_EQ(ErrorOf([&] { c.save(fs); }), "Stream write error");
      EXPECT_TRUE(full.Refused()) << "the disk was never found full";
    }
    EXPECT_TRUE(test::ReadBytes(c.path) == c.old)
        << "the file was changed: " << test::ReadBytes(c.path).size() << " bytes";
    EXPECT_EQ(ErrorOf([&] { c.save(fs); }), "<no error>") << "the save retried with room";
    EXPECT_EQ(test::ReadBytes(c.path), c.saved);
    locked.Lift();
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Export.txt", "LogList.dat", "UrlList.dat"}));
  }
}

// A symbolic link stays a link: the save writes the file it points to, with the same safety.
TEST(FileEdges, ASymbolicLinkStaysALink) {
  ScratchFolder folder;
  CreateDirectoryA((folder / "real").c_str(), nullptr);
  test::WriteBytes(folder / "real\\LogList.dat", "old\r\n");
  const std::string unixFolder = UnixPath(WideFromAnsi(folder.Path()));
  if (!unixFolder.empty()) {
    RunHostProgram(L"Z:\\bin\\ln",
                   "-s \"" + unixFolder + "/real/LogList.dat\" \"" + unixFolder + "/LogList.dat\"");
    // Wine reports a program of the host as ended before it has run: the link is waited for.
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (GetFileAttributesA((folder / "LogList.dat").c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount64() < deadline) {
      Sleep(20);
    }
  } else {
    CreateSymbolicLinkA((folder / "LogList.dat").c_str(), (folder / "real\\LogList.dat").c_str(),
                        0);
  }
  const DWORD before = GetFileAttributesA((folder / "LogList.dat").c_str());
  if (before == INVALID_FILE_ATTRIBUTES || !(before & FILE_ATTRIBUTE_REPARSE_POINT)) {
    GTEST_SKIP() << "no symbolic link to a file could be made here, or the system does not "
                    "report it as one";
  }
  Win32FileSystem fs;
  fs.WriteAll(folder / "LogList.dat", "new\r\n");
  EXPECT_NE(GetFileAttributesA((folder / "LogList.dat").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u)
      << "the link was replaced by a plain file";
  EXPECT_EQ(test::ReadBytes(folder / "real\\LogList.dat"), "new\r\n");
  fs.WriteAfterTextList(folder / "LogList.dat", folder / "LogList.dat", "run\r\n");
  EXPECT_EQ(test::ReadBytes(folder / "real\\LogList.dat"), "new\r\nrun\r\n");
  EXPECT_NE(GetFileAttributesA((folder / "LogList.dat").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT,
            0u);
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LogList.dat", "real"}));
}

// ---------------------------------------------------------------------------------------------
// This program's own temporary files

// What an earlier save left (it was killed, or the power went) is removed by the next save
// that succeeds, where it can be no file's only copy: one cut off while being written, and a
// whole one beside the file it names. A whole one whose file is missing, one that names none,
// the older names of this program's temporary files and the user's files with names like them
// are left alone.
TEST(FileEdges, ASaveRemovesOnlyTheTemporaryFilesThatAreNoFilesOnlyCopy) {
  ScratchFolder folder;
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {"~Dorvane-0123ABCD-part-UrlList.dat", true},
      {"~Dorvane-0123ABCD-part-Gone.dat", true},
      {"~Dorvane-FFFFFFFF-part.tmp", true},
      {"~Dorvane-0123ABCD-whole-UrlList.dat", true},
      {"~Dorvane-0123ABCD-whole-There.dat", true},
      {"~Dorvane-0123ABCD-whole-Gone.dat", false},
      {"~Dorvane-0123ABCD-whole.tmp", false},
      {"~Dorvane0123ABCD.tmp", false},
      {"~DorvaneFFFFFFFF.tmp", false},
      {"~Dorvane.tmp", false},
      {"~Dorvane-notes.tmp", false},
      {"~Dorvane-5678abcd-part-UrlList.dat", false},
      {"~Dorvane-0123ABCD-partUrlList.dat", false},
      {"~Dorvane-0123ABCD-whole-", false},
  };
  for (const auto& c : cases) test::WriteBytes(folder / c.name, c.name);
  test::WriteBytes(folder / "There.dat", "the user's");
  Win32FileSystem fs;
  fs.WriteAll(folder / "UrlList.dat", "http://127.0.0.1\r\n");
  const std::vector<std::string> names = folder.Names();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool there = std::find(names.begin(), names.end(), c.name) != names.end();
    EXPECT_EQ(there, !c.removed);
    if (there) {
      EXPECT_EQ(test::ReadBytes(folder / c.name), c.name);
    }
  }
  EXPECT_EQ(test::ReadBytes(folder / "UrlList.dat"), "http://127.0.0.1\r\n");
  EXPECT_EQ(test::ReadBytes(folder / "There.dat"), "the user's");
}

// A save cut off after its bytes were on disk, where the last rename is not atomic (FAT32,
// exFAT): the whole temporary file is there and the file is not. The start makes the newest
// such file the file before it reads it; a file that is there is never replaced, and one cut
// off while being written is never taken for a whole one.
TEST(FileEdges, AWholeTemporaryFileBecomesTheMissingFile) {
  ScratchFolder folder;
  const auto write = [&](const char* name, const std::string& bytes, int minutesAgo) {
    test::WriteBytes(folder / name, bytes);
    HANDLE h = CreateFileA((folder / name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(minutesAgo) * 60 * 10000000;
    const FILETIME when{t.LowPart, t.HighPart};
    SetFileTime(h, nullptr, nullptr, &when);
    CloseHandle(h);
  };
  write("~Dorvane-00000001-whole-UrlList.dat", "older\r\n", 10);
  write("~Dorvane-00000002-whole-UrlList.dat", "newest\r\n", 5);
  write("~Dorvane-00000003-part-UrlList.dat", "cut off", 1);
  write("~Dorvane-00000004-part-LogList.dat", "cut off", 1);
  write("~Dorvane-00000005-whole-SetUp.ini", "[TimeSet]\r\n", 1);
  write("Other.dat", "the user's\r\n", 1);
  write("~Dorvane-00000006-whole-Other.dat", "a save of Other.dat\r\n", 1);
  RestoreFromTemporaries(WideFromAnsi(folder.Path()) + L"\\", {L"UrlList.dat", L"LogList.dat"});
  EXPECT_EQ(test::ReadBytes(folder / "UrlList.dat"), "newest\r\n");
  EXPECT_EQ(GetFileAttributesA((folder / "LogList.dat").c_str()), INVALID_FILE_ATTRIBUTES)
      << "a file cut off while being written was taken for a whole one";
  EXPECT_EQ(test::ReadBytes(folder / "Other.dat"), "the user's\r\n");
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Other.dat", "UrlList.dat", "~Dorvane-00000001-whole-UrlList.dat",
                       "~Dorvane-00000003-part-UrlList.dat", "~Dorvane-00000004-part-LogList.dat",
                       "~Dorvane-00000005-whole-SetUp.ini", "~Dorvane-00000006-whole-Other.dat"}));
  // Once the file is there, what is left for it is removed at the next save.
  Win32FileSystem fs;
  fs.WriteAll(folder / "UrlList.dat", "saved\r\n");
  names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Other.dat", "UrlList.dat",
                                             "~Dorvane-00000005-whole-SetUp.ini"}));
}

// ---------------------------------------------------------------------------------------------
// Paths outside code page 936 and past MAX_PATH

// A folder whose name code page 936 cannot hold (Korean, an emoji, a kanji of Japanese only)
// and one whose path is longer than MAX_PATH: the files are read, saved and merged there, the
// settings file written and read, and an error text shows the path as well as code page 936 can.
TEST(FileEdges, FoldersOutsideTheCodePageAndPastMaxPathAreReached) {
  ScratchFolder root;
  const std::string base = Utf8FromWide(WideFromAnsi(root.Path()));
  std::string deep = base;
  while (deep.size() < MAX_PATH + 40) {
    deep += "\\" + std::string(30, 'd');
    ASSERT_TRUE(CreateDirectoryW(SystemPath(deep).c_str(), nullptr)) << deep.size();
  }
  // UTF-8, written out: the compiler turns the program's literals into code page 936.
  const std::string korean = "\xEA\xB8\xB0\xEB\xA1\x9D";                 // 기록
  const std::string emoji = "\xE6\x97\xA5\xE5\xBF\x97\xF0\x9F\x93\x9D";  // 日志📝
  const std::string kanji = "\xF0\xA0\xAE\x9F";                          // 𠮟, of Japanese use
  const struct {
    const char* name;
    std::string folder;  // UTF-8
  } cases[] = {
      {"Korean", base + "\\" + korean},
      {"emoji", base + "\\" + emoji},
      {"a kanji of Japanese use only", base + "\\" + kanji},
      {"past MAX_PATH", deep},
      {"past MAX_PATH, Korean", deep + "\\" + korean},
  };
  Win32FileSystem fs;
  Win32Profile ini;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CreateDirectoryW(SystemPath(c.folder).c_str(), nullptr);
    const std::string dir = c.folder + "\\";
    const std::string log = dir + "LogList.dat";
    WriteWide(SystemPath(log), "earlier\n");
    EXPECT_EQ(fs.ReadAll(log), "earlier\n");
    fs.WriteAfterTextList(log, log, "run\r\n");
    EXPECT_EQ(ReadWide(SystemPath(log)), "earlier\r\nrun\r\n");
    fs.WriteAll(dir + "UrlList.dat", "http://127.0.0.1\r\n");
    EXPECT_EQ(ReadWide(SystemPath(dir + "UrlList.dat")), "http://127.0.0.1\r\n");
    std::vector<std::wstring> expected = {L"LogList.dat", L"UrlList.dat"};
    // Wine's profile functions copy the path into a buffer of MAX_PATH characters, so a settings
    // file past it is reached on Windows only.
    if (dir.size() + 9 < MAX_PATH) {
      ini.WriteString(dir + "SetUp.ini", "TimeSet", "time", "30");
      EXPECT_EQ(ini.ReadString(dir + "SetUp.ini", "TimeSet", "time", "15"), "30");
      // The file keeps the program's texts in code page 936.
      ini.WriteString(dir + "SetUp.ini", "设置", "名", "值");
      EXPECT_NE(ReadWide(SystemPath(dir + "SetUp.ini")).find("[设置]\r\n名=值"), std::string::npos);
      expected = {L"LogList.dat", L"SetUp.ini", L"UrlList.dat"};
    }
    EXPECT_EQ(test::NamesIn(SystemPath(c.folder)), expected);
    // An error names the path in code page 936, as well as it can.
    const std::string error = ErrorOf([&] { fs.ReadAll(dir + "missing.dat"); });
    EXPECT_EQ(error, "Cannot open file \"" + PathForText(dir + "missing.dat") + "\". " +
                         SystemErrorText(ERROR_FILE_NOT_FOUND));
  }
  for (const auto& name : test::NamesIn(SystemPath(base)))
    RemoveTree(SystemPath(base + "\\" + Utf8FromWide(name)));
  // The texts of errors: what code page 936 holds stays, what it cannot hold is shown as '?'
  // or the system's nearest character.
  const std::string shown = PathForText("C:\\" + emoji + "\\" + korean + "\\LogList.dat");
  EXPECT_EQ(shown.rfind("C:\\日志", 0), 0u) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 12), "\\LogList.dat") << shown;
  EXPECT_EQ(shown.find('?', 7), 7u) << shown;
}

// ---------------------------------------------------------------------------------------------
// Access rights and links

// A file whose access list denies this user writing is refused in the system's words, and
// nothing is written: the file keeps its bytes and its access list, and no temporary file stays.
TEST(FileEdges, AFileTheUserMayNotWriteIsRefused) {
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string path = folder / "UrlList.dat";
  test::WriteBytes(path, "old\r\n");
  PSECURITY_DESCRIPTOR denied = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:(D;;FW;;;WD)(A;;FA;;;WD)", SDDL_REVISION_1, &denied, nullptr));
  ASSERT_TRUE(SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, denied));
  LocalFree(denied);
  HANDLE plain = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (plain != INVALID_HANDLE_VALUE) {
    CloseHandle(plain);
    GTEST_SKIP() << "this file system does not enforce a file's access list: a plain write of "
                    "the file was let through";
  }
  const DWORD plainError = GetLastError();
  EXPECT_EQ(ErrorOf([&] { fs.WriteAll(path, "new\r\n"); }),
            "Cannot create file \"" + path + "\". " + SystemErrorText(plainError));
  EXPECT_EQ(test::ReadBytes(path), "old\r\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"UrlList.dat"});
}

}  // namespace
}  // namespace dorvane
