// The program's file system against the real Windows calls: whole-file reads, the safe save and
// its temporary files, the saved file's properties, every path the system accepts.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "encodings.h"
#include "error_of.h"
#include "files.h"
#include "import_redirect.h"
#include "paths.h"
#include "system_error.h"
#include "test_support.h"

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
  for (const auto& name : folder.Names()) EXPECT_NE(name.rfind("~Dorvane", 0), 0u) << name;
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
    // Hidden and archived: properties a temporary file made anew would not have.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    const DWORD before = GetFileAttributesA(path.c_str());
    ASSERT_NE(before, INVALID_FILE_ATTRIBUTES);
    c.block(path);
    const std::string error = ErrorOf([&] { fs.WriteAll(path, "new\r\n"); });
    EXPECT_EQ(error.rfind("Cannot create file \"" + path + "\". ", 0), 0u) << error;
    EXPECT_EQ(ReadBytes(path), old);
    // The file that is there is the one that was: no temporary took its place or was left
    // beside it.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), before);
    c.unblock(path);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), before);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"UrlList.dat"});
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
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

// A share that grants "Change", or an NTFS folder with an OWNER RIGHTS entry: the user may make
// files there but not set their permissions, so a file opened or made with WRITE_DAC is refused.
// Wine keeps no such rights; this stands in for them while it lives.
class PermissionsRefused {
 public:
  PermissionsRefused() {
    g_asked = 0;
    g_create = reinterpret_cast<CreateFileWFn>(
        test::Redirect("CreateFileW", reinterpret_cast<void*>(&Refusing)));
  }
  ~PermissionsRefused() {
    if (g_create) test::Redirect("CreateFileW", reinterpret_cast<void*>(g_create));
  }
  PermissionsRefused(const PermissionsRefused&) = delete;
  PermissionsRefused& operator=(const PermissionsRefused&) = delete;
  // How often WRITE_DAC was asked for, and refused.
  long Asked() const { return g_asked; }

 private:
  using CreateFileWFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                        HANDLE);
  static HANDLE WINAPI Refusing(LPCWSTR name, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD how, DWORD flags,
                                HANDLE templ) {
    if (access & (WRITE_DAC | GENERIC_ALL | MAXIMUM_ALLOWED)) {
      ++g_asked;
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    return g_create(name, access, share, security, how, flags, templ);
  }
  static inline CreateFileWFn g_create = nullptr;
  static inline long g_asked = 0;
};

// The volume's number for the file: the same for a file written in place, another for one that
// a new file replaced.
unsigned long long FileNumber(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return known ? (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow
               : 0;
}

// A save asks for the right to set permissions only where it has an access list to hand on: a
// file that is not there yet (a first run, an export to a new file) is made in a folder that
// refuses that right. Where a list of the file's own is to be handed on and the right is
// refused, the file is written in place, which keeps its list, rather than replaced by one with
// the folder's list or not saved at all.
TEST(Win32FileSystem, ASaveAsksForTheRightToSetPermissionsOnlyToHandAListOn) {
  ScratchFolder folder;
  Win32FileSystem fs;
  const std::string log = folder / "LogList.dat";
  const std::string run = "2026/1/2 9:00:00: 启动软件\r\n";
  {
    PermissionsRefused refused;
    EXPECT_EQ(ErrorOf([&] { fs.WriteAll(folder / "UrlList.dat", "http://127.0.0.1\r\n"); }),
              "<no error>")
        << "a first save";
    EXPECT_EQ(ErrorOf([&] { fs.WriteAfterTextList(log, log, run); }), "<no error>")
        << "a first save of the log";
    EXPECT_EQ(ErrorOf([&] { fs.WriteAfterTextList(folder / "Export.txt", log, ""); }), "<no error>")
        << "an export to a new file";
    EXPECT_EQ(refused.Asked(), 0);
  }
  EXPECT_EQ(ReadBytes(folder / "UrlList.dat"), "http://127.0.0.1\r\n");
  EXPECT_EQ(ReadBytes(log), run);
  EXPECT_EQ(ReadBytes(folder / "Export.txt"), run);

  // A list of the file's own, not the folder's. (Wine keeps none: it makes every file's list
  // from its Unix permissions, with entries that are all the file's own.)
  PSECURITY_DESCRIPTOR own = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;WD)",
                                                                   SDDL_REVISION_1, &own, nullptr));
  const bool kept = SetFileSecurityA(log.c_str(), DACL_SECURITY_INFORMATION, own) != FALSE;
  LocalFree(own);
  ASSERT_TRUE(kept);
  const unsigned long long number = FileNumber(log);
  const std::string more = "2026/1/2 9:30:00: 关闭软件\r\n";
  {
    PermissionsRefused refused;
    EXPECT_EQ(ErrorOf([&] { fs.WriteAfterTextList(log, log, more); }), "<no error>");
    EXPECT_EQ(ErrorOf([&] { fs.WriteAll(folder / "UrlList.dat", "http://[::1]\r\n"); }),
              "<no error>");
    EXPECT_GE(refused.Asked(), 1);
  }
  EXPECT_EQ(ReadBytes(log), run + more);
  EXPECT_EQ(FileNumber(log), number) << "the log was replaced, not written in place";
  EXPECT_EQ(ReadBytes(folder / "UrlList.dat"), "http://[::1]\r\n");
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Export.txt", "LogList.dat", "UrlList.dat"}));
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
    targetSeen = !names.empty() && names.back().rfind("~Dorvane-", 0) != 0;
    if (!targetSeen) watching = watch();
  }
  CancelIo(dir);
  CloseHandle(overlapped.hEvent);
  CloseHandle(dir);
  return names;
}

// The file a save goes through is recognisably the program's and a temporary one, and names the
// file it is to become: first as one being written, then, once its bytes are on disk, as a whole
// one, and last as the target. So also in a folder so deep that its name would not fit under
// MAX_PATH beside the target. A name too long to carry the prefix within 255 characters gives
// a temporary file that names no target.
TEST(Win32FileSystem, TheTemporaryFileIsNamedAfterItsTargetAndMarkedWholeWhenFlushed) {
  ScratchFolder folder;
  std::string deep = folder.Path();
  while (deep.size() + 21 <= MAX_PATH - 13) {
    deep += "\\" + std::string(20, 'd');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep.size();
  }
  constexpr std::size_t kLongestWithPrefix =
      255 - std::string_view("~Dorvane-01234567-whole-").size();
  const struct {
    const char* name;
    std::string folder;
    std::string target;
    bool named;  // the temporary file names its target
  } cases[] = {
      {"a short folder", folder.Path(), "UrlList.dat", true},
      {"a deep folder", deep, std::string(MAX_PATH - 1 - deep.size() - 1, 'x'), true},
      {"the longest name that carries the prefix", folder.Path(),
       std::string(kLongestWithPrefix, 'n'), true},
      {"a name one longer", folder.Path(), std::string(kLongestWithPrefix + 1, 'm'), false},
  };
  Win32FileSystem fs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.folder + "\\" + c.target;
    for (const char* bytes : {"first\r\n", "second\r\n"}) {
      const std::vector<std::string> names =
          NamesAppearingDuring(c.folder, [&] { fs.WriteAll(path, bytes); });
      ASSERT_EQ(names.size(), 3u) << (names.empty() ? "nothing seen" : names.front());
      ASSERT_EQ(names[0].rfind("~Dorvane-", 0), 0u) << names[0];
      const std::string hex = names[0].substr(9, 8);
      EXPECT_TRUE(std::all_of(hex.begin(), hex.end(), [](char ch) {
        return std::isxdigit(static_cast<unsigned char>(ch));
      })) << names[0];
      const std::string end = c.named ? "-" + c.target : ".tmp";
      EXPECT_EQ(names[0], "~Dorvane-" + hex + "-part" + end);
      EXPECT_EQ(names[1], "~Dorvane-" + hex + "-whole" + end);
      EXPECT_EQ(names[2], c.target);
      EXPECT_EQ(fs.ReadAll(path), bytes);
    }
  }
}

}  // namespace
}  // namespace dorvane
