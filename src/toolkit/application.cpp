#include "application.h"

#include <commctrl.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "resource_ids.h"
#include "subclass.h"
#include "system_error.h"
#include "taskbar_preview.h"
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

void Application::AddDialogNavigation(HWND window, std::function<std::vector<HWND>()> tabOrder) {
  for (auto& n : navigation_) {
    if (n.window == window) {
      n.tabOrder = std::move(tabOrder);
      return;
    }
  }
  navigation_.push_back({window, std::move(tabOrder)});
}

HWND NextTabStop(const std::vector<HWND>& order, HWND from, bool previous) {
  const int count = static_cast<int>(order.size());
  // The window itself first: one in the order may sit inside another of it (the pages'
  // controls inside the tabs' control).
  int at = -1;
  for (int i = 0; i < count && at < 0; ++i) {
    if (order[i] == from) at = i;
  }
  for (int i = 0; i < count && at < 0 && from; ++i) {
    if (IsChild(order[i], from)) at = i;
  }
  const int step = previous ? count - 1 : 1;
  // From outside the order, Tab starts at its first window and Shift+Tab at its last.
  int i = at >= 0 ? at : (previous ? 0 : count - 1);
  for (int tried = 0; tried < count; ++tried) {
    i = (i + step) % count;
    if (IsWindowVisible(order[i]) && IsWindowEnabled(order[i])) return order[i];
  }
  return nullptr;
}

namespace {

// Tab, and Ctrl+Tab too: the dialog navigation moves on Ctrl+Tab as on Tab, and a control that
// switches pages with it (the page control's) says so through WM_GETDLGCODE.
bool IsTabKey(const MSG& msg) {
  return msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && !(GetKeyState(VK_MENU) & 0x8000);
}

}  // namespace

bool Application::TranslateNavigation(MSG& msg) {
  std::erase_if(navigation_, [](const Navigation& n) { return !IsWindow(n.window); });
  for (const auto& n : navigation_) {
    if (msg.hwnd != n.window && !IsChild(n.window, msg.hwnd)) continue;
    if (n.tabOrder && IsTabKey(msg)) {
      const auto wants =
          SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
      if (!(wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
        HWND next = NextTabStop(n.tabOrder(), GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        if (next) {
          // As the dialog navigation does: a field reached with Tab has its text selected.
          if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
            SendMessageW(next, EM_SETSEL, 0, -1);
          }
          SetFocus(next);
        }
        return true;
      }
    }
    return IsDialogMessageW(n.window, &msg) != FALSE;
  }
  return false;
}

int Application::Run() {
  MSG msg{};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 0;
    if (keys_ && main_ && (msg.hwnd == main_ || IsChild(main_, msg.hwnd)) &&
        TranslateAcceleratorW(main_, keys_, &msg)) {
      continue;
    }
    if (TranslateNavigation(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Application::SetShutdownBlockReason(HWND window, const wchar_t* reason) {
  // https://learn.microsoft.com/windows/win32/shutdown/shutdown-changes-for-windows-vista
  using Create = BOOL(WINAPI*)(HWND, LPCWSTR);
  using Destroy = BOOL(WINAPI*)(HWND);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32 || !window) return;
  // Looked up, so that the program still starts where they are missing; through a generic
  // function pointer, as a direct cast between unrelated function types warns.
  if (reason) {
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "ShutdownBlockReasonCreate")));
    if (create) create(window, reason);
  } else {
    auto destroy = reinterpret_cast<Destroy>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "ShutdownBlockReasonDestroy")));
    if (destroy) destroy(window);
  }
}

void Application::ShowException(const std::exception& error) {
  // Running out of memory is told in the system's words, not the library's class name.
  const std::string text = ExceptionReportText(dynamic_cast<const std::bad_alloc*>(&error)
                                                   ? SystemErrorText(ERROR_NOT_ENOUGH_MEMORY)
                                                   : std::string(error.what()));
  // Owned by the active window, which the box disables; with none active, MB_TASKMODAL
  // disables every window of the thread instead.
  MessageBoxW(GetActiveWindow(), Wide(text).c_str(), Wide(title_).c_str(),
              MB_ICONERROR | MB_OK | MB_TASKMODAL);
}

void Application::ShowUnknownException() { ShowException(std::runtime_error("Unknown exception")); }

void Application::PassOnClose() {
  if (!main_) return;
  // While a box of ours waits for an answer (the error report above all), the program takes no
  // input, the taskbar button's close included: the box comes to the front instead.
  if (!IsWindowEnabled(owner_) || !IsWindowEnabled(main_)) {
    HWND box = GetLastActivePopup(main_);
    if (box && box != main_ && IsWindowVisible(box)) SetForegroundWindow(box);
    return;
  }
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
