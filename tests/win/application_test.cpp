// The application object (report text, owner window, message loop), in-process.
#include <windows.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <new>
#include <string>

#include "application.h"
#include "encodings.h"
#include "files.h"
#include "paths.h"
#include "system_error.h"
#include "test_support.h"

namespace dorvane {
namespace {

using test::App;

TEST(ExceptionReportText, AddsAFullStopAfterCharactersThatSortAfterIt) {
  static const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Stream write error", "Stream write error."},
      {"Unable to write to C:\\a\\SetUp.ini", "Unable to write to C:\\a\\SetUp.ini."},
      {"拒绝访问。", "拒绝访问。."},  // a double-byte last character: its bytes sort after '.'
      {"ends with a stop.", "ends with a stop."},
      {"ends with a bang!", "ends with a bang!"},    // '!' sorts before '.'
      {"ends with a dash -", "ends with a dash -"},  // so does '-'
      {"C:\\dir/", "C:\\dir/."},                     // '/' is the first character after '.'
      {"42", "42."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExceptionReportText(c.message), c.shown) << c.message;
}

// The text the report's box shows for what `raise` throws, read back from the box in UTF-16.
std::wstring ReportShown(const std::function<void()>& raise) {
  std::wstring shown = L"<no box>";
  test::BoxWatcher watcher(App().Title(), [&](HWND box) {
    wchar_t text[2048] = {};
    GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 2048);
    shown = text;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  try {
    raise();
    shown = L"<nothing raised>";
  } catch (const std::exception& error) {
    App().ShowException(error);
  }
  watcher.Join();
  return shown;
}

// The system's Korean text for error `code`, as a Windows shown in Korean words it.
std::wstring KoreanSystemText(DWORD code) {
  wchar_t text[512];
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), text, 512, nullptr);
  std::wstring korean(text, n);
  while (!korean.empty() && (korean.back() <= L' ' || korean.back() == L'.')) korean.pop_back();
  return korean;
}

// What the system says and the paths it names reach the box as the system gave them, in any
// script; the program's own texts are code page 936 and shown as written. A Windows shown in
// Korean words its errors in Korean: the system's part here is the system's own Korean text.
TEST(ExceptionReport, SystemTextsAndPathsAreShownWhole) {
  const std::wstring korean = KoreanSystemText(ERROR_ACCESS_DENIED);
  ASSERT_TRUE(!korean.empty() && korean.front() >= 0xAC00 && korean.front() <= 0xD7A3)
      << "the system has no Korean text for the error";
  const std::wstring path = L"C:\\기록\\שלום\\ไทย\\LogList.dat";
  test::ScratchFolder scratch;
  const std::wstring folder = WideFromAnsi(scratch.Path()) + L"\\기록 ไทย";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring missing = folder + L"\\missing.dat";
  Win32FileSystem files;

  const struct {
    const char* name;
    std::function<void()> raise;
    std::wstring shown;
  } cases[] = {
      {"the program's own text", [] { throw AppError("拒绝访问"); }, L"拒绝访问."},
      {"a Korean system text", [&] { throw SystemError<AppError>(ReportText().System(korean)); },
       korean + L"."},
      {"a path outside code page 936 and a Korean system text",
       [&] {
         throw SystemError<AppError>(
             ReportText().Own("Cannot create file \"").System(path).Own("\". ").System(korean));
       },
       L"Cannot create file \"" + path + L"\". " + korean + L"."},
      {"the file layer's error for a file missing from such a folder",
       [&] { files.ReadAll(Utf8FromWide(missing)); },
       L"Cannot open file \"" + missing + L"\". " + SystemErrorWide(ERROR_FILE_NOT_FOUND) + L"."},
      {"passed on by the logic as a failed save at the session's end is",
       [&] {
         std::exception_ptr failure;
         try {
           throw SystemError<AppError>(ReportText().Own("Unable to write to ").System(path));
         } catch (...) {
           failure = std::current_exception();
         }
         std::rethrow_exception(failure);
       },
       L"Unable to write to " + path + L"."},
      {"a failed call's own words", [] { throw ErrorOfCode(ERROR_ACCESS_DENIED); },
       SystemErrorWide(ERROR_ACCESS_DENIED) + L"."},
      {"no memory left", [] { throw std::bad_alloc(); },
       SystemErrorWide(ERROR_NOT_ENOUGH_MEMORY) + L"."},
  };
  for (const auto& c : cases) EXPECT_EQ(ReportShown(c.raise), c.shown) << c.name;

  // The logic still sees the error as the class it knows, with the text in code page 936.
  try {
    files.ReadAll(Utf8FromWide(missing));
    ADD_FAILURE() << "nothing raised";
  } catch (const FileNotFound& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + AnsiFromWide(missing) + "\". " +
                                             SystemErrorText(ERROR_FILE_NOT_FOUND));
  }
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DefWindowProcA(h, m, w, l);
}

HWND CreateMainWindow(Application& app) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &PlainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "DorvaneTestMain";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "DorvaneTestMain", "Dorvane网络通行检查软件", WS_OVERLAPPEDWINDOW, 10,
                         10, 200, 100, app.Handle(), nullptr, wc.hInstance, nullptr);
}

TEST(Application, OwnerWindowCarriesTheTitleAndTheTaskbarButton) {
  Application& app = App();
  HWND owner = app.Handle();
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(test::ClassName(owner), "TApplication");
  EXPECT_EQ(test::WindowText(owner), "Dorvane呢网络通行检查软件");
  EXPECT_FALSE(IsWindowVisible(owner));  // until the main window shows itself
  EXPECT_EQ(GetWindowLongPtrA(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  EXPECT_EQ(GetWindowLongPtrA(owner, GWL_STYLE) & (WS_CAPTION | WS_SYSMENU),
            WS_CAPTION | WS_SYSMENU);

  app.SetOwnerVisible(true);
  EXPECT_TRUE(IsWindowVisible(owner));
  RECT r;
  GetWindowRect(owner, &r);
  EXPECT_EQ(r.right - r.left, 0);
  app.SetOwnerVisible(false);
  EXPECT_FALSE(IsWindowVisible(owner));
}

TEST(Application, TaskbarCloseReachesTheMainWindowAndItsEndEndsTheLoop) {
  Application& app = App();
  HWND main = CreateMainWindow(app);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(GetWindow(main, GW_OWNER), app.Handle());
  app.SetMainWindow(main);

  // The taskbar menu's close: the owner passes it on as WM_CLOSE, which (here, unasked)
  // destroys the main window; that posts the quit message Run returns on.
  SendMessageA(app.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(main));  // posted, not sent
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(app.MainWindow(), nullptr);
  EXPECT_TRUE(IsWindow(app.Handle()));
}

}  // namespace
}  // namespace dorvane
