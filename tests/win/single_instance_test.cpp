// The guard of a program folder: one name for every spelling of one folder, another for any
// other folder, and the hand-over between a copy that holds it and a later start.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "host_folder.h"
#include "foreign_rights.h"
#include "single_instance.h"

namespace dorvane {
namespace {

// A folder made for the test under the temporary folder, removed again afterwards with
// everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + name;
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() { Remove(L"\\\\?\\" + path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::wstring& Path() const { return path_; }
  // Makes `child` (one level) inside `parent` and returns its path.
  static std::wstring Make(const std::wstring& parent, const std::wstring& child) {
    const std::wstring path = parent + L"\\" + child;
    CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr);
    return path;
  }

 private:
  static void Remove(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L".." && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
          Remove(dir + L"\\" + name);
        }
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
  }
  std::wstring path_;
};

// For failure messages.
std::string Utf8(const std::wstring& w) {
  std::string out(w.size() * 4 + 1, '\0');
  out.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(),
                          static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
}

std::wstring Wide(const std::string& utf8) {
  std::wstring out(utf8.size(), L'\0');
  out.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                     static_cast<int>(utf8.size()), out.data(),
                                                     static_cast<int>(out.size()))));
  return out;
}

// A drive letter that reaches `folder`, as subst makes one, removed again afterwards. Root() is
// "X:\\", or empty where no letter could be made to reach the folder.
class SubstDrive {
 public:
  explicit SubstDrive(const std::wstring& folder) {
    const DWORD used = GetLogicalDrives();
    for (wchar_t letter = L'P'; letter <= L'Y' && drive_.empty(); ++letter) {
      if (used & (1u << (letter - L'A'))) continue;
      const std::wstring drive = std::wstring(1, letter) + L":";
      if (!DefineDosDeviceW(0, drive.c_str(), folder.c_str())) return;
      drive_ = drive;
    }
    if (!drive_.empty() && GetFileAttributesW((drive_ + L"\\").c_str()) != INVALID_FILE_ATTRIBUTES)
      root_ = drive_ + L"\\";
  }
  ~SubstDrive() {
    if (!drive_.empty()) DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive_.c_str(), nullptr);
  }
  SubstDrive(const SubstDrive&) = delete;
  SubstDrive& operator=(const SubstDrive&) = delete;
  const std::wstring& Root() const { return root_; }

 private:
  std::wstring drive_, root_;
};

std::wstring Short(const std::wstring& path) {
  wchar_t result[MAX_PATH];
  const DWORD n = GetShortPathNameW(path.c_str(), result, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(result, n) : path;
}

// Whether the guard names of paths `a` and `b` are the same (`same`), each a name of fixed length
// in the session's namespace, however long the path.
void ExpectGuardNames(const char* what, const std::wstring& a, const std::wstring& b, bool same) {
  const std::wstring nameA = InstanceGuardName(a);
  const std::wstring nameB = InstanceGuardName(b);
  EXPECT_EQ(nameA == nameB, same) << what << ": " << Utf8(FolderKey(a)) << " / "
                                  << Utf8(FolderKey(b));
  for (const std::wstring* name : {&nameA, &nameB}) {
    EXPECT_EQ(name->rfind(L"Local\\Dorvane-", 0), 0u) << what;
    EXPECT_EQ(name->size(), 14u + 16u) << what;
  }
}

TEST(SingleInstance, OneNamePerFolderWhateverItsSpelling) {
  TempFolder root(L"Dorvane guard test");
  const std::wstring folder = TempFolder::Make(root.Path(), L"Program Folder");
  const std::wstring other = TempFolder::Make(root.Path(), L"Program Folder 2");
  // Greek and a character beyond the basic plane: outside code page 936, and the Greek letters
  // have upper-case forms.
  const std::wstring greek = TempFolder::Make(root.Path(), L"αρχεία \U0001D11E");
  const std::wstring greekUpper = root.Path() + L"\\ΑΡΧΕΊΑ \U0001D11E";
  // A folder whose path is longer than MAX_PATH.
  std::wstring deep = root.Path();
  for (int i = 0; i < 8; ++i)
    deep = TempFolder::Make(deep, L"a folder name forty characters long 0" + std::to_wstring(i));
  ASSERT_GT(deep.size(), static_cast<size_t>(MAX_PATH));
  ASSERT_NE(GetFileAttributesW((L"\\\\?\\" + deep).c_str()), INVALID_FILE_ATTRIBUTES);
  std::wstring deepUpper = deep;
  CharUpperBuffW(deepUpper.data(), static_cast<DWORD>(deepUpper.size()));

  std::wstring upper = folder;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  const struct {
    const char* name;
    std::wstring a, b;
    bool same;
  } cases[] = {
      {"the same path", folder + L"\\Dorvane.exe", folder + L"\\Dorvane.exe", true},
      {"another executable's name", folder + L"\\Dorvane.exe", folder + L"\\Copy.exe", true},
      {"letters in another case", folder + L"\\Dorvane.exe", upper + L"\\DORVANE.EXE", true},
      {"with the \\\\?\\ prefix", folder + L"\\Dorvane.exe", L"\\\\?\\" + folder + L"\\Dorvane.exe",
       true},
      {"short names", folder + L"\\Dorvane.exe", Short(folder) + L"\\Dorvane.exe", true},
      {"Greek letters in another case", greek + L"\\Dorvane.exe", greekUpper + L"\\Dorvane.exe",
       true},
      {"longer than MAX_PATH, in another case", L"\\\\?\\" + deep + L"\\Dorvane.exe",
       L"\\\\?\\" + deepUpper + L"\\Dorvane.exe", true},
      {"another folder", folder + L"\\Dorvane.exe", other + L"\\Dorvane.exe", false},
      {"its parent", folder + L"\\Dorvane.exe", root.Path() + L"\\Dorvane.exe", false},
      {"a folder outside code page 936", folder + L"\\Dorvane.exe", greek + L"\\Dorvane.exe",
       false},
  };
  for (const auto& c : cases) ExpectGuardNames(c.name, c.a, c.b, c.same);
  EXPECT_EQ(FolderKey(greek + L"\\Dorvane.exe"), FolderKey(greekUpper + L"\\x.exe"));
  EXPECT_EQ(FolderKey(L"\\\\?\\" + deep + L"\\Dorvane.exe").back(), L'\\');
}

// The same folder by another way in, as a subst drive, a mapped drive and its UNC path or a
// junction give on Windows. Each way is a test of its own, so a system that has no such way is
// a skip that shows, not a row left out.
TEST(SingleInstance, OneNameThroughTheHostDrive) {
  TempFolder root(L"Dorvane guard test");
  const std::wstring folder = TempFolder::Make(root.Path(), L"Program Folder");
  // Wine's drive Z: maps the host's root.
  const std::string unix = test::UnixPath(folder);
  if (unix.empty()) GTEST_SKIP() << "the folder has no path on the host";
  std::wstring throughZ = L"Z:" + Wide(unix);
  std::replace(throughZ.begin(), throughZ.end(), L'/', L'\\');
  ExpectGuardNames("through drive Z:", folder + L"\\Dorvane.exe", throughZ + L"\\Dorvane.exe",
                   true);
}

TEST(SingleInstance, OneNameThroughASubstDrive) {
  TempFolder root(L"Dorvane guard test");
  const std::wstring folder = TempFolder::Make(root.Path(), L"Program Folder");
  SubstDrive subst(folder);
  if (subst.Root().empty()) GTEST_SKIP() << "no drive letter could be made to reach the folder";
  ExpectGuardNames("through a subst drive", folder + L"\\Dorvane.exe",
                   subst.Root() + L"Dorvane.exe", true);
}

// A hidden window of the test's own standing for the running copy's main window, on a thread
// of its own as the copy's would be: it answers the hand-over as the program's window does and
// counts how often it was asked.
class RunningWindow {
 public:
  RunningWindow() : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this] { Run(); });
    WaitForSingleObject(ready_, INFINITE);
  }
  ~RunningWindow() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
    CloseHandle(ready_);
  }
  RunningWindow(const RunningWindow&) = delete;
  RunningWindow& operator=(const RunningWindow&) = delete;
  HWND Handle() const { return hwnd_; }
  LONG Asked() const { return asked_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == HandOverMessage()) {
      auto* self = reinterpret_cast<RunningWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
      InterlockedIncrement(&self->asked_);
      return kHandedOver;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  void Run() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = Proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"DorvaneGuardTestWindow";
    RegisterClassW(&cls);  // fails harmlessly when an earlier test registered it
    hwnd_ = CreateWindowExW(0, cls.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            cls.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    threadId_ = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT
    SetEvent(ready_);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    DestroyWindow(hwnd_);
  }

  HANDLE ready_;
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD threadId_ = 0;
  volatile LONG asked_ = 0;
};

std::wstring TestModule() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Makes `running` the running copy, with a hidden window of the calling thread as its main
// window, which answers only while that thread takes messages. Nullptr when the guard or the
// window could not be had.
HWND RunningWithQuietWindow(InstanceGuard& running) {
  EXPECT_FALSE(running.HandOver()) << "the first copy did not get the guard";
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window) running.Publish(window);
  return window;
}

// The guard is the thread's that took it; a later start is played by another thread.
bool LaterStartHandsOver() {
  bool handed = false;
  std::thread later([&] {
    InstanceGuard guard(TestModule());
    handed = guard.HandOver();
  });
  later.join();
  return handed;
}

TEST(SingleInstance, ALaterStartHandsOverToThePublishedWindow) {
  RunningWindow window;
  InstanceGuard running(TestModule());
  ASSERT_FALSE(running.HandOver()) << "the first copy did not get the guard";
  running.Publish(window.Handle());
  EXPECT_TRUE(LaterStartHandsOver());
  EXPECT_GE(window.Asked(), 1) << "the running copy was not told";
}

// The running copy has the guard but no window yet: the later start waits for it. The window
// is published only once the later start has looked and found none.
TEST(SingleInstance, ALaterStartWaitsForTheWindowBeingMade) {
  RunningWindow window;
  InstanceGuard running(TestModule());
  ASSERT_FALSE(running.HandOver());
  bool handed = false;
  std::atomic<InstanceGuard*> waiting{nullptr};
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread later([&] {
    InstanceGuard guard(TestModule());
    waiting = &guard;
    handed = guard.HandOver();
    SetEvent(done);
    // The guard stays until the test has read it.
    while (waiting.load()) Sleep(1);
  });
  const ULONGLONG deadline = GetTickCount64() + 30000;
  while ((!waiting.load() || waiting.load()->Polls() < 2) && GetTickCount64() < deadline) {
    Sleep(1);
  }
  const bool polled = waiting.load() && waiting.load()->Polls() >= 2;
  const bool endedEarly = WaitForSingleObject(done, 0) == WAIT_OBJECT_0;
  running.Publish(window.Handle());
  WaitForSingleObject(done, 30000);
  waiting = nullptr;
  later.join();
  CloseHandle(done);
  EXPECT_TRUE(polled) << "the later start never looked for the window";
  EXPECT_FALSE(endedEarly) << "the later start ended before the window was published";
  EXPECT_TRUE(handed);
  EXPECT_GE(window.Asked(), 1);
}

// The running copy is inside its exit: its thread takes no message any more until its window
// is gone and the guard with it. A later start that ended then would leave no copy running;
// it becomes the running copy instead.
TEST(SingleInstance, ALaterStartDuringTheExitOfTheRunningCopyTakesItsPlace) {
  bool handed = true;
  std::thread later;
  {
    InstanceGuard running(TestModule());
    // The window of this thread, which takes no message from here on.
    HWND window = RunningWithQuietWindow(running);
    ASSERT_TRUE(window);
    later = std::thread([&] {
      InstanceGuard guard(TestModule());
      handed = guard.HandOver();
    });
    // The later start has asked the window: its message waits for this thread.
    const DWORD since = GetTickCount();
    bool asked = false;
    while (!asked && GetTickCount() - since < 10000) {
      asked = (HIWORD(GetQueueStatus(QS_SENDMESSAGE | QS_POSTMESSAGE)) &
               (QS_SENDMESSAGE | QS_POSTMESSAGE)) != 0;
      if (!asked) Sleep(10);
    }
    EXPECT_TRUE(asked) << "the later start never asked the window";
    DestroyWindow(window);
  }  // the guard goes with the running copy
  later.join();
  EXPECT_FALSE(handed) << "the later start ended while the running copy was leaving";
}

// A later start waits a limited time for a published window that does not answer, and as long
// for a copy that makes no window (a box shown while its window is made): it then gives up and
// says which. A copy whose exit is under way takes no message either, but says it is leaving;
// the later start waits for its guard, however long, and takes its place.
TEST(SingleInstance, ALaterStartGivesUpOnlyOnACopyThatShowsNoWindow) {
  enum class Running { Quiet, Leaving, Unpublished };
  const struct {
    const char* name;
    Running running;
  } cases[] = {{"a window that does not answer", Running::Quiet},
               {"a copy on its way out", Running::Leaving},
               {"a copy that makes no window", Running::Unpublished}};
  constexpr DWORD kUnansweredWaitMs = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool givesUp = c.running != Running::Leaving;
    bool handed = false;
    bool gaveUp = false;
    bool neverShown = false;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread later;
    {
      InstanceGuard running(TestModule());
      HWND window = nullptr;
      if (c.running == Running::Unpublished) {
        ASSERT_FALSE(running.HandOver()) << "the first copy did not get the guard";
      } else {
        // A window of this thread, which takes no message while the test waits.
        window = RunningWithQuietWindow(running);
        ASSERT_TRUE(window);
      }
      if (c.running == Running::Leaving) AnnounceLeaving(true);
      later = std::thread([&] {
        InstanceGuard guard(TestModule(), kUnansweredWaitMs);
        handed = guard.HandOver();
        gaveUp = guard.GaveUp();
        neverShown = guard.WindowNeverShown();
        SetEvent(done);
      });
      // Ten times the wait and one unanswered hand-over's time: a start counting every moment
      // gives up well within it.
      const DWORD waited = WaitForSingleObject(done, 10 * kUnansweredWaitMs + 5000);
      if (givesUp) {
        EXPECT_EQ(waited, DWORD{WAIT_OBJECT_0}) << "the later start did not give up";
      } else {
        EXPECT_EQ(waited, DWORD{WAIT_TIMEOUT}) << "the later start did not wait for the exit";
      }
      if (window) DestroyWindow(window);
    }  // the running copy ends, and its guard with it
    later.join();
    CloseHandle(done);
    EXPECT_EQ(handed, givesUp);
    EXPECT_EQ(gaveUp, givesUp);
    EXPECT_EQ(neverShown, c.running == Running::Unpublished);
  }
}

// A copy started as administrator, or by another user in this session, makes the folder's
// objects with rights that keep this user out: the later start cannot open them, and ends
// saying so instead of running beside that copy. Either object shut out is enough.
TEST(SingleInstance, AGuardThisUserMayNotOpenMeansACopyRuns) {
  ForeignRights foreign;
  const std::wstring name = InstanceGuardName(TestModule());
  const struct {
    const char* name;
    HANDLE (*make)(SECURITY_ATTRIBUTES*, const std::wstring&);
  } cases[] = {
      {"the guard", [](SECURITY_ATTRIBUTES* rights,
                       const std::wstring& n) { return CreateMutexW(rights, FALSE, n.c_str()); }},
      {"the record of its window",
       [](SECURITY_ATTRIBUTES* rights, const std::wstring& n) {
         return CreateFileMappingW(INVALID_HANDLE_VALUE, rights, PAGE_READWRITE, 0, sizeof(LONG),
                                   (n + L"-window").c_str());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE other = c.make(foreign.Attributes(), name);
    ASSERT_TRUE(other) << "the object could not be made";
    ASSERT_NE(GetLastError(), DWORD{ERROR_ALREADY_EXISTS}) << "the object was there already";
    {
      InstanceGuard guard(TestModule());
      EXPECT_TRUE(guard.HandOver()) << "the later start ran beside the copy it may not reach";
      EXPECT_TRUE(guard.ShutOut());
      EXPECT_FALSE(guard.GaveUp());
      EXPECT_FALSE(guard.InAnotherSession());
    }
    CloseHandle(other);
    // With that copy gone, the folder is free.
    InstanceGuard next(TestModule());
    EXPECT_FALSE(next.HandOver()) << "the folder stayed taken";
    EXPECT_FALSE(next.ShutOut());
  }
}

// A copy of the folder runs in another session, where its window cannot be reached: the later
// start ends, says so, and lets go of its own session's guard meanwhile. The other session's
// copy is played by a thread holding the guard every session sees, made as that copy's own user
// makes it, or as another user's, whose rights keep this user out.
TEST(SingleInstance, ACopyInAnotherSessionKeepsTheFolder) {
  ForeignRights foreign;
  const struct {
    const char* name;
    SECURITY_ATTRIBUTES* rights;
  } cases[] = {{"the same user", nullptr}, {"another user", foreign.Attributes()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool made = false;
    std::thread other([&] {
      HANDLE guard = CreateMutexW(c.rights, TRUE, EverySessionGuardName(TestModule()).c_str());
      made = guard && GetLastError() != ERROR_ALREADY_EXISTS;
      SetEvent(held);
      WaitForSingleObject(done, INFINITE);
      if (guard) {
        ReleaseMutex(guard);
        CloseHandle(guard);
      }
    });
    WaitForSingleObject(held, INFINITE);
    bool handed = false;
    {
      InstanceGuard guard(TestModule());
      if (made) handed = guard.HandOver();
      EXPECT_TRUE(handed) << "the later start ran beside the other session's copy";
      EXPECT_TRUE(guard.InAnotherSession());
      EXPECT_FALSE(guard.GaveUp());
      // Its own session's guard is free again while it says why it ends.
      HANDLE session = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, InstanceGuardName(TestModule()).c_str());
      ASSERT_TRUE(session);
      bool sessionFree = false;
      std::thread probe([&] {
        const DWORD got = WaitForSingleObject(session, 0);
        sessionFree = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
        if (sessionFree) ReleaseMutex(session);
      });
      probe.join();
      CloseHandle(session);
      EXPECT_TRUE(sessionFree) << "the later start kept its session's guard";
    }
    SetEvent(done);
    other.join();
    CloseHandle(held);
    CloseHandle(done);
    ASSERT_TRUE(made) << "the other session's guard could not be made";
    // With the other copy gone, the folder is free.
    InstanceGuard next(TestModule());
    EXPECT_FALSE(next.HandOver()) << "the guard of every session was not let go";
    EXPECT_FALSE(next.InAnotherSession());
  }
}

// A copy that ends without letting go (it crashed, or was killed) leaves the guard free.
TEST(SingleInstance, AnAbandonedGuardIsFree) {
  InstanceGuard* crashed = nullptr;
  std::thread copy([&] {
    crashed = new InstanceGuard(TestModule());
    EXPECT_FALSE(crashed->HandOver());
  });
  copy.join();
  InstanceGuard next(TestModule());
  EXPECT_FALSE(next.HandOver()) << "the abandoned guard was not taken";
  delete crashed;
}

}  // namespace
}  // namespace dorvane
