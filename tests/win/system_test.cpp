// The system seams against the real Windows calls: whole-file access, profile files, the
// locale's regional settings, the connection test and the busy cursor.
#include <winsock2.h>
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../../resources/resource_ids.h"
#include "../unit/code_pages.h"
#include "dpi.h"
#include "error_of.h"
#include "program_directory.h"
#include "cursor.h"
#include "files.h"
#include "probe.h"
#include "profile.h"
#include "program_folder.h"
#include "regional.h"
#include "system_error.h"
#include "test_support.h"
#include "text.h"

namespace dorvane {
namespace {

using test::ErrorOf;
using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

std::string Expected(const char* what, const std::string& fullPath, DWORD code) {
  return std::string(what) + " \"" + fullPath + "\". " + SystemErrorText(code);
}

TEST(Win32FileSystem, WriteThenReadGivesTheSameBytes) {
  std::string big(3 * 1024 * 1024 + 17, '\0');  // more than one write chunk
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  static const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.dat", ""},
      {"lines.dat", "http://127.0.0.1/\r\nhttp://[::1]/\r\n"},
      {"binary.dat", std::string("a\0b\x5c\xff\r\n\n\r", 9)},
      {"日志.dat", "2024/1/1 0:00:00: 启动软件\r\n"},  // a code-page-936 file name
      {"big.dat", big},
  };
  ScratchFolder folder;
  Win32FileSystem fs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    WriteBytes(path, "old content that is longer than some of the new ones");
    // The file layer takes its paths in UTF-8.
    const std::string utf8 = Utf8FromWide(WideFromAnsi(path));
    fs.WriteAll(utf8, c.bytes);
    EXPECT_EQ(fs.ReadAll(utf8), c.bytes);
  }
  // Each save went through its temporary file and nothing of it is left.
  for (const auto& name : folder.Names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(Win32FileSystem, ReadIsRefusedOnlyWhileSomeoneMayWrite) {
  static const struct {
    const char* holder;
    DWORD access;
    DWORD share;
    bool readable;
  } cases[] = {
      {"another reader", GENERIC_READ, FILE_SHARE_READ, true},
      {"a writer that shares everything", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"a writer that shares reading", GENERIC_WRITE, FILE_SHARE_READ, false},
  };
  ScratchFolder folder;
  const std::string path = folder / "LogList.dat";
  WriteBytes(path, "line\r\n");
  Win32FileSystem fs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holder);
    HANDLE held = CreateFileA(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    if (c.readable) {
      EXPECT_EQ(fs.ReadAll(path), "line\r\n");
    } else {
      EXPECT_EQ(ErrorOf([&] { fs.ReadAll(path); }),
                Expected("Cannot open file", path, ERROR_SHARING_VIOLATION));
    }
    CloseHandle(held);
  }
}

TEST(Win32FileSystem, ErrorsNameTheFullPathAndTheSystemReason) {
  ScratchFolder folder;
  Win32FileSystem fs;
  // Relative paths are reported as the full path the system resolved.
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  SetCurrentDirectoryA(folder.Path().c_str());
  const std::string inFolder = folder.Path() + "\\";

  EXPECT_EQ(ErrorOf([&] { fs.ReadAll("UrlList.dat"); }),
            Expected("Cannot open file", inFolder + "UrlList.dat", ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(
      ErrorOf([&] { fs.WriteAll("missing\\LogList.dat", "x\r\n"); }),
      Expected("Cannot create file", inFolder + "missing\\LogList.dat", ERROR_PATH_NOT_FOUND));
  SetCurrentDirectoryA(cwd);

  // The reason is the system's text without the full stop and line end the report adds.
  const std::string reason = SystemErrorText(ERROR_PATH_NOT_FOUND);
  ASSERT_FALSE(reason.empty());
  EXPECT_GT(static_cast<unsigned char>(reason.back()), ' ');
  EXPECT_NE(reason.back(), '.');
}

HANDLE heldTarget = INVALID_HANDLE_VALUE;

TEST(Win32FileSystem, FailedSaveLeavesTheOldFileWhole) {
  static const struct {
    const char* blocker;
    void (*block)(const std::string& target);
    void (*unblock)(const std::string& target);
  } cases[] = {
      {"target held open by a program that forbids deleting",
       [](const std::string& t) {
         heldTarget = CreateFileA(t.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
       },
       [](const std::string&) { CloseHandle(heldTarget); }},
  };
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string old = "first\r\nsecond\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocker);
    const std::string path = folder / "UrlList.dat";
    WriteBytes(path, old);
    const DWORD before = GetFileAttributesA((path + ".tmp").c_str());
    c.block(path);
    const std::string error = ErrorOf([&] { fs.WriteAll(path, "new\r\n"); });
    EXPECT_EQ(error.rfind("Cannot create file \"" + path + "\". ", 0), 0u) << error;
    EXPECT_EQ(ReadBytes(path), old);
    c.unblock(path);
    EXPECT_EQ(GetFileAttributesA((path + ".tmp").c_str()), before);
  }
}

// The temporary file a save goes through is a new file of its own: files and folders of the
// user's beside the target, whatever their names, are left as they were, and nothing but the
// target is left behind.
TEST(Win32FileSystem, ASaveNeverTouchesTheUsersFilesBesideIt) {
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string path = folder / "LogList.dat";
  const std::vector<std::string> users = {"LogList.dat.tmp", "LogList.tmp", "~LogList.dat"};
  for (const auto& name : users) WriteBytes(folder / name, "the user's " + name);
  CreateDirectoryA((folder / "UrlList.dat.tmp").c_str(), nullptr);
  fs.WriteAll(path, "new\r\n");
  fs.WriteAll(folder / "UrlList.dat", "http://127.0.0.1\r\n");
  fs.WriteAll(path, "newer\r\n");
  EXPECT_EQ(ReadBytes(path), "newer\r\n");
  EXPECT_EQ(ReadBytes(folder / "UrlList.dat"), "http://127.0.0.1\r\n");
  for (const auto& name : users) EXPECT_EQ(ReadBytes(folder / name), "the user's " + name);
  EXPECT_NE(GetFileAttributesA((folder / "UrlList.dat.tmp").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            0u);
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LogList.dat", "LogList.dat.tmp", "LogList.tmp",
                                             "UrlList.dat", "UrlList.dat.tmp", "~LogList.dat"}));
}

// A save works for every path the system's own file creation takes: a name without a folder, a
// name that brings the full path to the longest MAX_PATH allows, and a folder so deep that only
// a short name fits after it.
TEST(Win32FileSystem, SavesToEveryPathTheSystemAccepts) {
  ScratchFolder folder;
  constexpr std::size_t kLongest = MAX_PATH - 1;
  std::string deep = folder.Path();
  // CreateDirectoryA takes at most MAX_PATH - 12 characters.
  while (deep.size() + 21 <= MAX_PATH - 13) {
    deep += "\\" + std::string(20, 'd');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep.size();
  }
  // The last folder brings it to the longest, so the name after it has 11 characters at most.
  if (deep.size() + 2 <= MAX_PATH - 13) {
    deep += "\\" + std::string(MAX_PATH - 13 - deep.size() - 1, 'e');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep.size();
  }
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
  const struct {
    const char* name;
    std::string path;
    std::size_t fullLength;  // 0: not checked
  } cases[] = {
      {"no folder part", "plain.dat", 0},
      {"a long name up to the limit",
       folder.Path() + "\\" + std::string(kLongest - folder.Path().size() - 1, 'n'), kLongest},
      {"a deep folder, a short name up to the limit",
       deep + "\\" + std::string(kLongest - deep.size() - 1, 's'), kLongest},
  };
  Win32FileSystem fs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fullLength) {
      ASSERT_EQ(FullPathName(c.path).size(), c.fullLength);
    }
    const std::string bytes = std::string("line of ") + c.name + "\r\n";
    EXPECT_EQ(ErrorOf([&] { fs.WriteAll(c.path, bytes); }), "<no error>");
    EXPECT_EQ(ReadBytes(c.path), bytes);
    EXPECT_EQ(ErrorOf([&] { fs.WriteAll(c.path, "again\r\n"); }), "<no error>");
    EXPECT_EQ(ReadBytes(c.path), "again\r\n");
  }
  SetCurrentDirectoryA(cwd);
  // Nothing but the saved files beside the folders.
  std::vector<std::string> names = folder.Names();
  EXPECT_EQ(names.size(), 3u);
}

TEST(Win32FileSystem, TargetThatIsAFolderIsReportedAndNoTemporaryFileStays) {
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string path = folder / "export.txt";
  CreateDirectoryA(path.c_str(), nullptr);
  const std::string error = ErrorOf([&] { fs.WriteAll(path, "line\r\n"); });
  EXPECT_EQ(error.rfind("Cannot create file \"" + path + "\". ", 0), 0u) << error;
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            DWORD{FILE_ATTRIBUTE_DIRECTORY});
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"export.txt"});
}

// A save replaces the file's contents, not the file: the attributes the user gave it, and who may
// read or change it, stay as they were.
TEST(Win32FileSystem, ASaveKeepsTheReplacedFilesAttributes) {
  static const struct {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"hidden, archive", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
      {"system", FILE_ATTRIBUTE_SYSTEM},
      {"archive", FILE_ATTRIBUTE_ARCHIVE},
  };
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ScratchFolder folder;
  Win32FileSystem fs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "LogList.dat";
    WriteBytes(path, "old\r\n");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes));
    // Wine marks every file it reports as archive: what counts is what the file had.
    const DWORD before = GetFileAttributesA(path.c_str()) & kKept;
    ASSERT_EQ(before & c.attributes, c.attributes);
    fs.WriteAll(path, "new\r\n");
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & kKept, before);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"LogList.dat"});
}

TEST(Win32FileSystem, ASaveKeepsTheReplacedFilesAccessRights) {
  ScratchFolder folder;
  Win32FileSystem fs;
  // A list of its own, protected from the folder's, that only reads for everyone and gives the
  // owner everything.
  const std::string path = folder / "UrlList.dat";
  WriteBytes(path, "old\r\n");
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:P(A;;FA;;;OW)(A;;FR;;;WD)", SDDL_REVISION_1, &wanted, nullptr));
  ASSERT_TRUE(SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, wanted));
  LocalFree(wanted);
  auto accessRights = [](const std::string& file) {
    std::vector<char> buffer(4096);
    DWORD needed = 0;
    if (!GetFileSecurityA(file.c_str(), DACL_SECURITY_INFORMATION, buffer.data(),
                          static_cast<DWORD>(buffer.size()), &needed)) {
      return std::string("<unreadable>");
    }
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
            buffer.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
      return std::string("<unconvertible>");
    }
    std::string result = text;
    LocalFree(text);
    return result;
  };
  const std::string before = accessRights(path);
  if (before.find("(A;;FR;;;WD)") == std::string::npos) {
    GTEST_SKIP() << "this file system keeps no access rights of a file: it reads back " << before;
  }
  fs.WriteAll(path, "new\r\n");
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  EXPECT_EQ(accessRights(path), before);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"UrlList.dat"});
}

// A read-only file is refused in the system's words, as the system refuses to replace it, and
// nothing is lost: the file keeps its contents and its attribute, and no temporary file stays.
TEST(Win32FileSystem, AReadOnlyFileIsRefusedAndKeptWhole) {
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string path = folder / "UrlList.dat";
  WriteBytes(path, "http://127.0.0.1\r\n");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ErrorOf([&] { fs.WriteAll(path, "new\r\n"); }),
            Expected("Cannot create file", path, ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadBytes(path), "http://127.0.0.1\r\n");
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"UrlList.dat"});
}

// The names of the files that appear in `folder` while `save` runs, in order.
std::vector<std::string> NamesAppearingDuring(const std::string& folder,
                                              const std::function<void()>& save) {
  std::vector<std::string> names;
  HANDLE dir = CreateFileA(
      folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return {"<the folder cannot be watched>"};
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  alignas(DWORD) char buffer[16384];
  auto watch = [&] {
    ResetEvent(overlapped.hEvent);
    return ReadDirectoryChangesW(dir, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME,
                                 nullptr, &overlapped, nullptr) != FALSE;
  };
  bool watching = watch();
  save();
  // The save ends with its target's name appearing; everything before it was reported by then.
  bool targetSeen = false;
  while (watching && !targetSeen) {
    DWORD got = 0;
    if (!GetOverlappedResultEx(dir, &overlapped, &got, 5000, FALSE) || got == 0) break;
    for (DWORD at = 0;;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
      if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME) {
        std::wstring wide(info->FileName, info->FileNameLength / sizeof(wchar_t));
        std::string name(wide.size() * 2 + 1, '\0');
        name.resize(static_cast<std::size_t>(
            WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), name.data(),
                                static_cast<int>(name.size()), nullptr, nullptr)));
        names.push_back(name);
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
    targetSeen = !names.empty() && names.back().find(".tmp") == std::string::npos;
    if (!targetSeen) watching = watch();
  }
  CancelIo(dir);
  CloseHandle(overlapped.hEvent);
  CloseHandle(dir);
  return names;
}

// The file a save goes through is recognisably the program's and a temporary one, also in a
// folder so deep that its name would not fit under MAX_PATH beside the target.
TEST(Win32FileSystem, TheTemporaryFileIsNamedAsTheProgramsEvenInADeepFolder) {
  ScratchFolder folder;
  std::string deep = folder.Path();
  while (deep.size() + 21 <= MAX_PATH - 13) {
    deep += "\\" + std::string(20, 'd');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep.size();
  }
  const struct {
    const char* name;
    std::string folder;
    std::string target;
  } cases[] = {
      {"a short folder", folder.Path(), "UrlList.dat"},
      {"a deep folder", deep, std::string(MAX_PATH - 1 - deep.size() - 1, 'x')},
  };
  Win32FileSystem fs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.folder + "\\" + c.target;
    for (const char* bytes : {"first\r\n", "second\r\n"}) {
      const std::vector<std::string> names =
          NamesAppearingDuring(c.folder, [&] { fs.WriteAll(path, bytes); });
      ASSERT_EQ(names.size(), 2u) << (names.empty() ? "nothing seen" : names.front());
      EXPECT_EQ(names[0].rfind("~Dorvane", 0), 0u) << names[0];
      EXPECT_EQ(names[0].substr(names[0].size() - 4), ".tmp") << names[0];
      EXPECT_EQ(names[1], c.target);
      EXPECT_EQ(ReadBytes(path), bytes);
    }
  }
}

TEST(Win32Profile, WritesAndReadsBack) {
  ScratchFolder folder;
  Win32Profile ini;
  const std::string path = folder / "SetUp.ini";
  EXPECT_EQ(ini.ReadString(path, "TimeSet", "time", "none"), "none");  // no file yet

  ini.WriteString(path, "Other", "keep", "这个值不变");
  ini.WriteString(path, "TimeSet", "time", "15");
  ini.WriteString(path, "TimeSet", "time", "30");
  EXPECT_EQ(ini.ReadString(path, "TimeSet", "time", ""), "30");
  EXPECT_EQ(ini.ReadString(path, "Other", "keep", ""), "这个值不变");
  EXPECT_EQ(ini.ReadString(path, "TimeSet", "missing", "15"), "15");
  EXPECT_NE(ReadBytes(path).find("[TimeSet]\r\ntime=30"), std::string::npos) << ReadBytes(path);

  // Values are read into a 2048-byte buffer: 2047 characters at most.
  ini.WriteString(path, "TimeSet", "long", std::string(3000, '9'));
  EXPECT_EQ(ini.ReadString(path, "TimeSet", "long", ""), std::string(2047, '9'));
}

TEST(Win32Profile, WriteIntoAMissingFolderRaisesTheIniError) {
  ScratchFolder folder;
  Win32Profile ini;
  const std::string path = folder / "gone\\SetUp.ini";
  EXPECT_EQ(ErrorOf([&] { ini.WriteString(path, "TimeSet", "time", "30"); }),
            "Unable to write to " + path);
}

TEST(Win32Clock, ReadsTheRegionalSettingsOfTheChineseLocale) {
  ASSERT_EQ(GetACP(), 936u) << "run under LANG=zh_CN.UTF-8";
  // The test prefix pins these in HKCU\Control Panel\International.
  const RegionalSettings r = Win32Clock().Regional();
  EXPECT_EQ(r.shortDatePattern, "yyyy/M/d");
  EXPECT_EQ(r.dateSeparator, "/");
  EXPECT_EQ(r.timeSeparator, ":");
  EXPECT_FALSE(r.hourLeadingZero);
  EXPECT_FALSE(r.twelveHourClock);
  EXPECT_EQ(r.amText, "上午");
  EXPECT_EQ(r.pmText, "下午");
  EXPECT_FALSE(r.markerBeforeTime);
  EXPECT_TRUE(r.farEast);
  EXPECT_EQ(r.longMonthNames[0], "一月");
  EXPECT_EQ(r.longMonthNames[11], "十二月");
  EXPECT_EQ(r.longDayNames[0], "星期日");  // Sunday first
  EXPECT_EQ(r.longDayNames[1], "星期一");
  EXPECT_EQ(r.longDayNames[6], "星期六");
}

// A listening socket on a free loopback port; closing it leaves a port nobody answers on.
class LoopbackListener {
 public:
  LoopbackListener() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(socket_, 8);
    int len = sizeof addr;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~LoopbackListener() {
    Close();
    WSACleanup();
  }
  void Close() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  int Port() const { return port_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  int port_ = 0;
};

TEST(Win32Probe, AnswersWhetherTheHostTakesAConnection) {
  LoopbackListener open;
  LoopbackListener closed;
  closed.Close();
  const std::string openUrl = "http://127.0.0.1:" + std::to_string(open.Port());
  const std::string closedUrl = "http://127.0.0.1:" + std::to_string(closed.Port());
  const struct {
    std::string url;
    bool reachable;
  } cases[] = {
      {openUrl + "/", true},
      {openUrl + "/some/path", true},
      {closedUrl + "/", false},
      {"http://", false},
      {"", false},  // an empty entry; a null pointer would answer true
  };
  Win32Probe probe;
  for (const auto& c : cases) {
    EXPECT_EQ(probe.Check(c.url), c.reachable) << "'" << c.url << "'";
  }
}

// The busy cursor is the program's own hourglass (the 32 x 32 resource, checked with the
// resources), never the system's wait cursor; it shows at once, windows asking during a pass
// get it too, and the default comes back afterwards.
TEST(Win32ScreenCursor, BusyCursorIsTheProgramsOwnAndTheDefaultComesBack) {
  Win32ScreenCursor& cursor = ScreenCursorInstance();
  const HCURSOR own = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_SQLWAIT));
  const HCURSOR systemWait = LoadCursorA(nullptr, IDC_WAIT);
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(own, systemWait);
  // Over no window of this thread, the default is the arrow.
  SetCursorPos(0, 0);
  ASSERT_EQ(GetWindowThreadProcessId(WindowFromPoint(POINT{0, 0}), nullptr) == GetCurrentThreadId(),
            false);

  SetCursor(arrow);
  cursor.Set(ScreenCursor::State::Busy);
  EXPECT_EQ(GetCursor(), own) << "not the program's own busy cursor";
  SetCursor(arrow);
  EXPECT_TRUE(cursor.ApplyToWindow());
  EXPECT_EQ(GetCursor(), own) << "a window asking during the pass got another cursor";

  cursor.Set(ScreenCursor::State::Idle);
  EXPECT_EQ(GetCursor(), arrow) << "the default did not come back";
  SetCursor(own);
  EXPECT_FALSE(cursor.ApplyToWindow());
  EXPECT_EQ(GetCursor(), own) << "a window's own cursor was overridden after the pass";
}

// On a scaled display the busy cursor is the picture drawn for the size the system shows
// cursors at (48 pixels at 150 %, 64 at 200 %), not the 96-dpi one stretched.
TEST(Win32ScreenCursor, BusyCursorAtTheDisplayScale) {
  const int dpi = SystemDpi();
  if (const int expected = test::ExpectedSystemDpi()) {
    ASSERT_EQ(dpi, expected) << "the run's display scale did not take";
  }
  // The size the system shows its own cursors at on this scale. Where the scale is a whole
  // multiple of 50 %, that is the 96-dpi size times the scale.
  const int size = SystemMetricAt(SM_CXCURSOR, dpi);
  if (dpi % 48 == 0) {
    EXPECT_EQ(size, Scale(32, dpi));
  }
  Win32ScreenCursor& cursor = ScreenCursorInstance();
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(arrow);
  cursor.Set(ScreenCursor::State::Busy);
  const HCURSOR shown = GetCursor();
  cursor.Set(ScreenCursor::State::Idle);
  ASSERT_NE(shown, arrow) << "the busy cursor did not show";

  auto maskBits = [](HCURSOR c, int& width, int& height) {
    ICONINFO info{};
    if (!GetIconInfo(c, &info)) return std::string();
    BITMAP mask{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    width = mask.bmWidth;
    height = mask.bmHeight;
    std::string bits(static_cast<size_t>(mask.bmWidthBytes) * mask.bmHeight, '\0');
    GetBitmapBits(info.hbmMask, static_cast<LONG>(bits.size()), bits.data());
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return bits;
  };
  int width = 0, height = 0;
  const std::string shownBits = maskBits(shown, width, height);
  EXPECT_EQ(width, size);
  EXPECT_EQ(height, 2 * size) << "monochrome: AND and XOR halves in one bitmap";
  auto drawn = static_cast<HCURSOR>(LoadImageA(
      GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_SQLWAIT), IMAGE_CURSOR, size, size, 0));
  ASSERT_NE(drawn, nullptr);
  int drawnWidth = 0, drawnHeight = 0;
  // Compared whole: a dump of two masks says nothing a reader could use.
  EXPECT_TRUE(shownBits == maskBits(drawn, drawnWidth, drawnHeight))
      << "not the picture drawn for " << size << " pixels";
  DestroyCursor(drawn);
}

// The native tests of the double-byte rules take their lead bytes from tables; these must be
// what the system itself answers, or those tests prove nothing. The system's own test then
// splits a path in a code page other than the running one, where 0x5C is a trail byte too.
template <UINT kCodePage>
bool SystemLead(unsigned char byte) {
  return IsDBCSLeadByteEx(kCodePage, byte) != FALSE;
}

TEST(CodePages, TheSystemsLeadBytesAreTheOnesTheLogicIsTestedWith) {
  ASSERT_EQ(GetACP(), 936u) << "the tests run in the Chinese ANSI code page";
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(Cp936LeadByte(byte), testing::Cp936Lead(byte)) << "936, byte " << b;
    EXPECT_EQ(SystemLead<936>(byte), testing::Cp936Lead(byte)) << "936, byte " << b;
    EXPECT_EQ(SystemLead<932>(byte), testing::Cp932Lead(byte)) << "932, byte " << b;
    EXPECT_FALSE(SystemLead<1252>(byte)) << "1252, byte " << b;
  }
  const struct {
    const char* path;
    LeadByteTest lead;
    const char* directory;
  } cases[] = {
      // "表" in 932 and "乗" in 936 end in 0x5C; "ｱ" (0xB1) is one byte in 932, a lead in 936.
      {"C:\\\x95\x5C\\a.exe", SystemLead<932>, "C:\\\x95\x5C\\"},
      {"C:\\d\\\xB1\\a.exe", SystemLead<932>, "C:\\d\\\xB1\\"},
      {"C:\\d\\\xB1\\a.exe", Cp936LeadByte, "C:\\d\\"},
      {"C:\\\x81\x5C\\a.exe", Cp936LeadByte, "C:\\\x81\x5C\\"},
      {"C:\\d\\\xE9\\a.exe", SystemLead<1252>, "C:\\d\\\xE9\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramDirectoryFromPath(c.path, c.lead), c.directory) << c.path;
  }
}

TEST(ModulePath, ProgramDirectoryIsTheExecutablesFolder) {
  const std::string path = ModulePath();
  const std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_EQ(path.rfind(dir, 0), 0u);
  EXPECT_EQ(path.substr(dir.size()).find('\\'), std::string::npos);
}

}  // namespace
}  // namespace dorvane
