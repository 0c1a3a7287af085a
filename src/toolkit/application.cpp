#include "application.h"

#include <commctrl.h>

#include <new>
#include <stdexcept>

#include "resource_ids.h"
#include "subclass.h"
#include "system_error.h"
#include "taskbar_preview.h"
#include "shutdown.h"
#include "text.h"
#include "window.h"

namespace dorvane {

namespace {

HICON ApplicationIcon() {
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPLICATION_ICON));
  return icon ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

constexpr WindowClass kOwnerClass{"TApplication", 0, true, &ApplicationIcon, &ApplicationIcon};
// Posted to the owner when it gains the focus: activating a window from inside the focus
// change that is under way would fight it.
constexpr UINT kActivateMainWindow = WM_APP + 1;

}  // namespace

std::string ExceptionReportText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::wstring ExceptionReportText(const std::wstring& message) {
  if (!message.empty() && message.back() > L'.') return message + L".";
  return message;
}

Application& Application::Instance() {
  static Application instance;
  return instance;
}

// The owner lives as long as the process: it is never destroyed, not even as the process's
// objects go at its end.
class Application::OwnerWindow : public Window {
 public:
  explicit OwnerWindow(const std::string& title) {
    // A caption and a system menu are what make the shell list an unowned popup on the taskbar;
    // with no size it is never seen itself.
    WindowArgs args;
    args.windowClass = &kOwnerClass;
    args.title = title;
    args.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS;
    args.x = GetSystemMetrics(SM_CXSCREEN) / 2;
    args.y = GetSystemMetrics(SM_CYSCREEN) / 2;
    CreateWindowFrom(args);
  }

 private:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    LRESULT result = 0;
    return Instance().OwnerMessage(hwnd_, msg, wp, lp, result) ? result : Default(msg, wp, lp);
  }
};

void Application::Initialize(HINSTANCE instance) {
  instance_ = instance;
  owner_ = (new OwnerWindow(title_))->Handle();
  EnableTaskbarPreview(owner_);
}

void Application::SetTitle(const std::string& title) {
  title_ = title;
  if (owner_) SetWindowTextW(owner_, Wide(title_).c_str());
}

void Application::SetOwnerVisible(bool visible) {
  if (!owner_) return;
  if (visible) {
    SetWindowPos(owner_, nullptr, GetSystemMetrics(SM_CXSCREEN) / 2,
                 GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(owner_, SW_SHOWNOACTIVATE);
  } else {
    ShowWindow(owner_, SW_HIDE);
  }
  InvalidateTaskbarPreview(owner_);
}

void Application::MainWindowChanged() {
  if (owner_) InvalidateTaskbarPreview(owner_);
}

void Application::SetMainWindow(HWND window) {
  if (main_) Unsubclass(main_, &Application::MainWindowSubclass, 0);
  main_ = window;
  if (main_) Subclass(main_, &Application::MainWindowSubclass, 0);
}

int Application::Run() {
  MSG msg{};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 0;
    Dispatch(msg);
  }
}

void Application::Dispatch(MSG& msg) {
  if (keys_ && main_ && (msg.hwnd == main_ || IsChild(main_, msg.hwnd)) &&
      TranslateAcceleratorW(main_, keys_, &msg)) {
    return;
  }
  if (navigation_.Translate(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Application::ShowException(const std::exception& error) {
  // Running out of memory is told in the system's words, not the library's class name. A
  // string asked to grow past what a 32-bit program's string can hold (max_size) is the same
  // thing, though the library names it otherwise. An error with parts from the system (its
  // wording, a path) is shown whole, as the system gave them, not as code page 936 could hold
  // them.
  std::wstring text;
  if (dynamic_cast<const std::bad_alloc*>(&error) ||
      dynamic_cast<const std::length_error*>(&error)) {
    text = SystemErrorWide(ERROR_NOT_ENOUGH_MEMORY);
  } else if (const auto* whole = dynamic_cast<const WholeText*>(&error)) {
    text = whole->Shown();
  } else {
    text = Wide(error.what());
  }
  // Owned by the active window, which the box disables; with none active, MB_TASKMODAL
  // disables every window of the thread instead.
  MessageBoxW(GetActiveWindow(), ExceptionReportText(text).c_str(), Wide(title_).c_str(),
              MB_ICONERROR | MB_OK | MB_TASKMODAL);
}

void Application::ShowUnknownException() { ShowException(std::runtime_error("Unknown exception")); }

void Application::PassOnClose() {
  if (!main_) return;
  // While a box of ours waits for an answer (the error report above all), the program takes no
  // input, the taskbar button's close included: the box comes to the front instead.
  if (PutWaitingBoxFirst(main_)) return;
  PostMessageW(main_, WM_CLOSE, 0, 0);
}

void Application::ActivateMainWindow() {
  if (!main_ || IsIconic(owner_)) return;
  // A modal box of the main window is the one to bring back, not the window it disables.
  HWND target = GetLastActivePopup(main_);
  if (!target || !IsWindowVisible(target) || !IsWindowEnabled(target)) target = main_;
  if (IsWindowVisible(target) && IsWindowEnabled(target)) SetActiveWindow(target);
}

bool Application::OwnerMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  result = 0;
  switch (msg) {
    case WM_SETFOCUS:
      PostMessageW(hwnd, kActivateMainWindow, 0, 0);
      return true;
    case kActivateMainWindow:
      ActivateMainWindow();
      return true;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_CLOSE) {
        PassOnClose();
        return true;
      }
      break;
    case WM_CLOSE:
      // The owner lives as long as the process; a close request is the main window's to answer.
      PassOnClose();
      return true;
    default:
      // The taskbar's thumbnail and the Alt+Tab card show the main window, not this one.
      if (AnswerTaskbarPreview(hwnd, main_, msg, lp)) return true;
      break;
  }
  return false;
}

LRESULT CALLBACK Application::MainWindowSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                                 DWORD_PTR) {
  if (msg == WM_NCDESTROY) {
    Unsubclass(hwnd, &Application::MainWindowSubclass, 0);
    Application& app = Instance();
    if (app.main_ == hwnd) app.main_ = nullptr;
    PostQuitMessage(0);
  }
  return CallPrevious(hwnd, msg, wp, lp);
}

}  // namespace dorvane
