#include "window.h"

#include <cwchar>

#include "application.h"
#include "dpi.h"
#include "hwnd.h"
#include "subclass.h"
#include "seams.h"
#include "system_error.h"
#include "text.h"

namespace dorvane {

namespace {

void DeleteFont(HFONT font) {
  if (font && font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(font);
}

INT_PTR CALLBACK EmptyDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A window of the system's dialog class (#32770), made the documented way: from a dialog
// template, so that the dialog manager keeps its own data for it on every Windows, which it
// does not for one made by CreateWindowExW. The template is empty; the controls are the
// wrappers' own, made afterwards. Hidden until it is shown.
HWND CreateEmptyDialog(const WindowArgs& args, POINT at, int width, int height) {
  struct alignas(4) EmptyTemplate {
    DLGTEMPLATE dialog;
    WORD menu, windowClass, title;  // none of them
  } empty{};
  empty.dialog.style = args.style & ~(WS_VISIBLE | DS_SETFONT);
  empty.dialog.dwExtendedStyle = args.exStyle;
  HWND hwnd = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &empty.dialog, args.parent,
                                         EmptyDialogProc, 0);
  if (!hwnd) return nullptr;
  SetWindowTextW(hwnd, Wide(args.title).c_str());
  SetWindowPos(hwnd, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  return hwnd;
}

bool IsDialogClass(const wchar_t* name) { return name && std::wcscmp(name, L"#32770") == 0; }

// Registers `windowClass` with the base's procedure, once per process.
void Register(const WindowClass& windowClass, WNDPROC proc) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring name = Wide(windowClass.name);
  WNDCLASSEXW wc{};
  if (GetClassInfoExW(instance, name.c_str(), &wc)) return;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = windowClass.icon ? windowClass.icon() : nullptr;
  wc.hIconSm = windowClass.smallIcon ? windowClass.smallIcon() : nullptr;
  if (windowClass.arrowCursor) {
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  }
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(windowClass.background));
  wc.lpszClassName = name.c_str();
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw ErrorOfCode(GetLastError());
  }
}

}  // namespace

POINT CentreOnScreen(int width, int height) {
  return POINT{(GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
}

bool CaptionCanBeHeld(const RECT& caption, std::span<const RECT> workAreas) {
  for (const RECT& work : workAreas) {
    RECT inside;
    if (IntersectRect(&inside, &caption, &work) && inside.right - inside.left >= kCaptionHold.cx &&
        inside.bottom - inside.top >= kCaptionHold.cy) {
      return true;
    }
  }
  return false;
}

RECT MovedInto(const RECT& window, const RECT& work) {
  const LONG width = window.right - window.left;
  const LONG height = window.bottom - window.top;
  LONG left = window.left;
  LONG top = window.top;
  if (left + width > work.right) left = work.right - width;
  if (top + height > work.bottom) top = work.bottom - height;
  if (left < work.left) left = work.left;
  if (top < work.top) top = work.top;
  return RECT{left, top, left + width, top + height};
}

namespace {

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    reinterpret_cast<std::vector<RECT>*>(areas)->push_back(info.rcWork);
  }
  return TRUE;
}

// The strip between the window's top border and its client area, less the side borders.
RECT CaptionOf(HWND hwnd) {
  RECT place;
  GetWindowRect(hwnd, &place);
  POINT client{0, 0};
  ClientToScreen(hwnd, &client);
  const LONG border = client.x - place.left;
  return RECT{client.x, place.top + border, place.right - border, client.y};
}

}  // namespace

std::vector<RECT> WorkAreas() {
  std::vector<RECT> areas;
  EnumDisplayMonitors(nullptr, nullptr, &AddWorkArea, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

Window::~Window() {
  if (hwnd_) {
    // No message reaches this object once it is gone.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    if (systemClass_) Unsubclass(hwnd_, &Window::SystemClassProc, 0);
    DestroyWindow(hwnd_);
  }
  for (HFONT font : fonts_) DeleteFont(font);
}

void Window::CreateWindowFrom(const WindowArgs& args) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  std::wstring className;
  if (args.windowClass) {
    Register(*args.windowClass, &Window::WindowProc);
    className = Wide(args.windowClass->name);
  } else {
    className = args.systemClass;
  }
  int width = args.width;
  int height = args.height;
  if (args.designClient.cx > 0) {
    // Made at the system's dpi; a window that turns out to be on a monitor of another scale is
    // told so with WM_DPICHANGED, or finds out as it shows.
    designClient_ = args.designClient;
    dpi_ = SystemDpi();
    const RECT frame =
        FrameAround(RECT{0, 0, Scale(designClient_.cx, dpi_), Scale(designClient_.cy, dpi_)},
                    args.style, args.exStyle, dpi_);
    width = frame.right - frame.left;
    height = frame.bottom - frame.top;
  }
  scaleFrame_ = args.scaleFrame;
  POINT at{args.x, args.y};
  if (args.centred) at = ::dorvane::CentreOnScreen(width, height);
  const HMENU id =
      (args.style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)) : nullptr;
  HWND hwnd = IsDialogClass(args.systemClass)
                  ? CreateEmptyDialog(args, at, width, height)
                  : CreateWindowExW(args.exStyle, className.c_str(), Wide(args.title).c_str(),
                                    args.style, at.x, at.y, width, height, args.parent, id,
                                    instance, args.windowClass ? this : nullptr);
  if (!hwnd) throw ErrorOfCode(GetLastError());
  if (!args.windowClass) {
    // A system class's procedure knows nothing of us: the base stands in front of it.
    hwnd_ = hwnd;
    systemClass_ = true;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Subclass(hwnd, &Window::SystemClassProc, 0);
  }
  if (!designFonts_.empty()) MakeFonts(dpi_);
}

void Window::CreateChildFrom(const WindowClass& windowClass, const CreateArgs& args, DWORD style,
                             DWORD exStyle) {
  WindowArgs window;
  window.windowClass = &windowClass;
  window.title = args.text;
  window.style = WS_CHILD | WS_VISIBLE | args.style | style;
  window.exStyle = args.exStyle | exStyle;
  window.parent = args.parent;
  window.id = args.id;
  window.x = args.x;
  window.y = args.y;
  window.width = args.width;
  window.height = args.height;
  CreateWindowFrom(window);
  if (args.font) HwndSetFont(hwnd_, args.font);
}

Window* Window::Of(HWND hwnd) {
  return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self =
        static_cast<Window*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (self->scaleFrame_) ScaleFrameWithMonitor(hwnd);
  }
  Window* self = Of(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->Dispatch(msg, wParam, lParam);
}

LRESULT CALLBACK Window::SystemClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                         DWORD_PTR) {
  Window* self = Of(hwnd);
  if (!self) return CallPrevious(hwnd, msg, wParam, lParam);
  return self->Dispatch(msg, wParam, lParam);
}

LRESULT Window::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DPICHANGED:
      if (designClient_.cx > 0) {
        // https://learn.microsoft.com/windows/win32/hidpi/wm-dpichanged: take the rectangle
        // Windows suggests, which keeps the window on the monitor it moved to, and lay it out
        // at the new dpi.
        const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
        const int dpi = HIWORD(wParam);
        Application::Instance().Guard([&] {
          SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top,
                       suggested.right - suggested.left, suggested.bottom - suggested.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
          ScaleTo(dpi);
        });
        return 0;
      }
      break;
    case WM_NCDESTROY: {
      const LRESULT result = Default(msg, wParam, lParam);
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      return result;
    }
    default:
      break;
  }
  return HandleMessage(msg, wParam, lParam);
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return Default(msg, wParam, lParam);
}

LRESULT Window::Default(UINT msg, WPARAM wParam, LPARAM lParam) {
  return systemClass_ ? CallPrevious(hwnd_, msg, wParam, lParam)
                      : DefWindowProcW(hwnd_, msg, wParam, lParam);
}

void Window::SetDesignFonts(std::span<const DesignFont> fonts) {
  designFonts_.assign(fonts.begin(), fonts.end());
}

void Window::MakeFonts(int dpi) {
  fonts_.clear();
  for (const DesignFont& design : designFonts_) {
    HFONT font = MakeFont(design, dpi);
    fonts_.push_back(font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  }
  if (hwnd_ && !fonts_.empty()) {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.front()), FALSE);
  }
}

void Window::ScaleTo(int dpi) {
  const std::vector<HFONT> old = std::move(fonts_);
  dpi_ = dpi;
  MakeFonts(dpi);
  LayOut(dpi);
  for (HFONT font : old) DeleteFont(font);
}

void Window::LayOutAtWindowDpi() {
  const int dpi = DpiOfWindow(hwnd_);
  if (dpi == dpi_ || designClient_.cx <= 0) return;
  SizeClientAt(hwnd_, designClient_.cx, designClient_.cy, dpi);
  ScaleTo(dpi);
}

void Window::PrepareToShowAgain() {
  LayOutAtWindowDpi();
  if (CaptionCanBeHeld(CaptionOf(hwnd_), WorkAreas())) return;
  // https://learn.microsoft.com/windows/win32/gdi/positioning-objects-on-multiple-display-monitors
  // MonitorFromRect with MONITOR_DEFAULTTONULL says only whether the window overlaps a monitor
  // at all; the nearest monitor is the one the user last saw it towards.
  RECT place;
  GetWindowRect(hwnd_, &place);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &info)) return;
  const auto moveInto = [&] {
    GetWindowRect(hwnd_, &place);
    const RECT to = MovedInto(place, info.rcWork);
    SetWindowPos(hwnd_, nullptr, to.left, to.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  moveInto();
  // There it takes that monitor's scale, and the size that gives it is kept on the work area.
  LayOutAtWindowDpi();
  moveInto();
}

void Window::CentreOnScreen() {
  RECT r;
  GetWindowRect(hwnd_, &r);
  const POINT at = ::dorvane::CentreOnScreen(r.right - r.left, r.bottom - r.top);
  SetWindowPos(hwnd_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::RunModal(HWND owner) {
  modal_ = true;
  modalOwner_ = owner;
  if (owner) EnableWindow(owner, FALSE);
  ShowWindow(hwnd_, SW_SHOW);
  ModalShown();
  MSG msg;
  while (modal_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // Someone asked the whole program to end: leave, and hand the request on to the main loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    if (!IsDialogMessageW(hwnd_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  FinishModal();
  modal_ = false;
}

void Window::EndModalNow() {
  if (!modal_) return;
  modal_ = false;
  FinishModal();
  PostMessageW(hwnd_, WM_NULL, 0, 0);
}

void Window::FinishModal() {
  if (!hwnd_) return;
  ModalEnding();
  if (modalOwner_) EnableWindow(modalOwner_, TRUE);
  ShowWindow(hwnd_, SW_HIDE);
}

}  // namespace dorvane
