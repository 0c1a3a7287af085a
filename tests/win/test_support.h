// Helpers shared by the Windows-side tests: a scratch folder, a message pump, and a watcher
// that finds the boxes of this process from a second thread while the test thread is blocked
// in them.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "application.h"

namespace dorvane::test {

// The application object, initialised once for the whole test program.
inline Application& App() {
  static bool initialised = false;
  Application& app = Application::Instance();
  if (!initialised) {
    app.Initialize(GetModuleHandleA(nullptr));
    app.SetTitle("Dorvane呢网络通行检查软件");
    initialised = true;
  }
  return app;
}

// A fresh folder under %TEMP%, removed with everything in it at the end of the test.
class ScratchFolder {
 public:
  ScratchFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int serial = 0;
    path_ = std::string(temp) + "dorvane-win-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++serial);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~ScratchFolder() { Remove(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
  // The names in the folder, so a test can see that nothing was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
  }

 private:
  static void Remove(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string child = path + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(child);
        } else {
          SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(child.c_str());
        }
      } while (FindNextFileA(h, &found));
      FindClose(h);
    }
    RemoveDirectoryA(path.c_str());
  }

  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD wrote = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  CloseHandle(h);
}

// Dispatches this thread's messages for `milliseconds`.
inline void Pump(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= milliseconds) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

inline std::string WindowText(HWND hwnd) {
  char buffer[4096] = {};
  GetWindowTextA(hwnd, buffer, sizeof buffer);
  return buffer;
}

inline std::string ClassName(HWND hwnd) {
  char buffer[256] = {};
  GetClassNameA(hwnd, buffer, sizeof buffer);
  return buffer;
}

struct DialogSearch {
  const std::string* caption;
  HWND found;
};

inline BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<DialogSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && ClassName(hwnd) == "#32770" &&
      WindowText(hwnd) == *s->caption) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// A visible top-level dialog (#32770) of this process with `caption`, or null after `timeout`.
inline HWND WaitForDialog(const std::string& caption, DWORD timeout = 5000) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeout) {
    DialogSearch search{&caption, nullptr};
    EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(10);
  }
  return nullptr;
}

struct Child {
  HWND hwnd;
  std::string className;
  int id;
  std::string text;
  LONG_PTR style;
};

inline BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lp) {
  reinterpret_cast<std::vector<Child>*>(lp)->push_back({hwnd, ClassName(hwnd), GetDlgCtrlID(hwnd),
                                                        WindowText(hwnd),
                                                        GetWindowLongPtrA(hwnd, GWL_STYLE)});
  return TRUE;
}

inline std::vector<Child> Children(HWND parent) {
  std::vector<Child> children;
  EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// The height of the font a control was given, in pixels.
inline int FontHeight(HWND control) {
  LOGFONTA font{};
  auto handle = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  if (!handle || !GetObjectA(handle, sizeof font, &font)) return 0;
  return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
}

// An icon's width in pixels, read from its mask; 0 for no icon.
inline int IconWidth(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP mask{};
  GetObjectA(info.hbmMask, sizeof mask, &mask);
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return mask.bmWidth;
}

// Whether a box shows an icon: message boxes under Wine keep a hidden, empty icon control.
inline bool ShowsIcon(const std::vector<Child>& children) {
  for (const auto& child : children) {
    if (child.className == "Static" && (child.style & SS_TYPEMASK) == SS_ICON &&
        (child.style & WS_VISIBLE) && SendMessageA(child.hwnd, STM_GETICON, 0, 0) != 0) {
      return true;
    }
  }
  return false;
}

// Waits until `hwnd` is gone (a closed box), true when it went within `timeout`.
inline bool WaitGone(HWND hwnd, DWORD timeout = 5000) {
  const DWORD start = GetTickCount();
  while (IsWindow(hwnd)) {
    if (GetTickCount() - start >= timeout) return false;
    Sleep(10);
  }
  return true;
}

// Answers a box of this process from a second thread while the test thread is blocked in it:
// waits for the dialog titled `caption` and hands it to `answer`. A box that never shows (or
// shows under another caption) would hold the test thread until ctest's time-out, minutes
// later; so when the box is missed and the test thread has not come back by itself within the
// same time, the watcher says so and ends the test program at once, as a failure.
class BoxWatcher {
 public:
  BoxWatcher(std::string caption, std::function<void(HWND)> answer, DWORD timeout = 5000)
      : returned_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        thread_([this, caption, answer, timeout] {
          if (HWND box = WaitForDialog(caption, timeout)) {
            answer(box);
            return;
          }
          if (WaitForSingleObject(returned_, timeout) == WAIT_OBJECT_0) return;
          fprintf(stderr,
                  "FAILED: no box titled \"%s\" within %lu ms, and the test thread is still "
                  "blocked; ending the test program\n",
                  caption.c_str(), static_cast<unsigned long>(timeout));
          fflush(stderr);
          TerminateProcess(GetCurrentProcess(), 3);
        }) {}
  ~BoxWatcher() { Join(); }
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  // Called by the test thread once the call that showed the box has returned.
  void Join() {
    if (!thread_.joinable()) return;
    SetEvent(returned_);
    thread_.join();
    CloseHandle(returned_);
  }

 private:
  HANDLE returned_;
  std::thread thread_;
};

// The test program runs at the scale its Wine server was started with (LogPixels); the runs at
// 120, 144 and 192 dpi say which one they expect, so a scale that did not take is not taken
// for 96. 0 when the run names none.
inline int ExpectedSystemDpi() {
  char value[16] = {};
  if (GetEnvironmentVariableA("DORVANE_TEST_DPI", value, sizeof value) == 0) return 0;
  return std::atoi(value);
}

// The tests whose results depend on the display's scale, "Suite.Name", as their marks below
// register them. The runs at other scales run these (win_main.cpp, --display-scale-tests).
inline std::vector<std::string>& DisplayScaleTests() {
  static std::vector<std::string> names;
  return names;
}

struct DisplayScaleMark {
  DisplayScaleMark(const char* suite, const char* name) {
    DisplayScaleTests().push_back(std::string(suite) + "." + name);
  }
};

}  // namespace dorvane::test

// A test that depends on the display's scale: it runs with every other test at 96 dpi, and again
// at each scale the build is tested at.
#define DISPLAY_SCALE_TEST(suite, name)                                                  \
  const ::dorvane::test::DisplayScaleMark suite##_##name##_display_scale(#suite, #name); \
  TEST(suite, name)
#define DISPLAY_SCALE_TEST_F(fixture, name)                                                  \
  const ::dorvane::test::DisplayScaleMark fixture##_##name##_display_scale(#fixture, #name); \
  TEST_F(fixture, name)
