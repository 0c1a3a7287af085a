#include "dpi.h"

#include <string>

#include "system_library.h"

// https://learn.microsoft.com/windows/win32/hidpi/high-dpi-desktop-application-development-on-windows

namespace dorvane {

namespace {

// The awareness contexts of Windows 10, as winuser.h defines them for newer targets.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));

// A function of user32 that older systems do not export, or nullptr.
template <typename Function>
Function User32(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return nullptr;
  // Through a generic function pointer: a direct cast between unrelated function types warns.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

}  // namespace

void DeclareDpiAwareness() {
  // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setprocessdpiawarenesscontext
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto set = User32<SetContext>("SetProcessDpiAwarenessContext")) {
    // Refused with ERROR_ACCESS_DENIED when the manifest has already set it, which is fine.
    if (set(kPerMonitorAwareV2) || set(kPerMonitorAware)) return;
    if (GetLastError() == ERROR_ACCESS_DENIED) return;
  }
  using SetAware = BOOL(WINAPI*)();
  if (auto set = User32<SetAware>("SetProcessDPIAware")) set();
}

int SystemDpi() {
  using GetForSystem = UINT(WINAPI*)();
  if (auto get = User32<GetForSystem>("GetDpiForSystem")) {
    const UINT dpi = get();
    if (dpi) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

int DpiOfWindow(HWND hwnd) {
  using GetForWindow = UINT(WINAPI*)(HWND);
  if (auto get = User32<GetForWindow>("GetDpiForWindow")) {
    const UINT dpi = hwnd ? get(hwnd) : 0;
    if (dpi) return static_cast<int>(dpi);
    return SystemDpi();
  }
  // Windows 8.1 and the first two versions of 10 know each monitor's scale but not a window's:
  // a window on a monitor at 150 % is at that monitor's dpi there.
  return hwnd ? DpiOfMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)) : SystemDpi();
}

void ScaleFrameWithMonitor(HWND hwnd) {
  // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-enablenonclientdpiscaling
  using Enable = BOOL(WINAPI*)(HWND);
  if (auto enable = User32<Enable>("EnableNonClientDpiScaling")) enable(hwnd);
}

void SizeClientAt(HWND hwnd, int width, int height, int dpi) {
  const RECT frame = FrameAround(RECT{0, 0, Scale(width, dpi), Scale(height, dpi)},
                                 static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                                 static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), dpi);
  SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int DpiOfMonitor(HMONITOR monitor) {
  // https://learn.microsoft.com/windows/win32/api/shellscalingapi/nf-shellscalingapi-getdpiformonitor
  using GetForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto get = [] {
    HMODULE shcore = LoadSystemLibrary(L"shcore.dll");
    return shcore ? reinterpret_cast<GetForMonitor>(
                        reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  UINT x = 0, y = 0;
  if (get && monitor && SUCCEEDED(get(monitor, kEffectiveDpi, &x, &y)) && y) {
    return static_cast<int>(y);
  }
  return SystemDpi();
}

int SystemMetricAt(int index, int dpi) {
  using GetForDpi = int(WINAPI*)(int, UINT);
  if (auto get = User32<GetForDpi>("GetSystemMetricsForDpi")) {
    return get(index, static_cast<UINT>(dpi));
  }
  // Before Windows 10 every metric is the system dpi's.
  return MulDiv(GetSystemMetrics(index), dpi, SystemDpi());
}

RECT FrameAround(RECT client, DWORD style, DWORD exStyle, int dpi) {
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  RECT frame = client;
  if (auto adjust = User32<AdjustForDpi>("AdjustWindowRectExForDpi")) {
    if (adjust(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))) return frame;
    frame = client;
  }
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  return frame;
}

bool MessageFontAt(int dpi, LOGFONTW& font) {
  // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-systemparametersinfofordpi
  using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  auto get = User32<ForDpi>("SystemParametersInfoForDpi");
  if (!get) return false;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!get(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    return false;
  }
  font = metrics.lfMessageFont;
  return true;
}

void WidenToFitText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return;
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
  HDC dc = GetDC(control);
  if (!dc) return;
  auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  // Measured as a static control draws it.
  const auto style = static_cast<UINT>(GetWindowLongPtrW(control, GWL_STYLE));
  RECT need{};
  DrawTextW(
      dc, text.c_str(), static_cast<int>(text.size()), &need,
      DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  RECT client;
  GetClientRect(control, &client);
  const int shortBy = (need.right - need.left) - client.right;
  if (shortBy <= 0) return;
  RECT place;
  GetWindowRect(control, &place);
  SetWindowPos(control, nullptr, 0, 0, place.right - place.left + shortBy, place.bottom - place.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace dorvane
