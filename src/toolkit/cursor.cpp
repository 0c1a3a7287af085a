#include "cursor.h"

#include "resource_ids.h"

namespace dorvane {

HCURSOR Win32ScreenCursor::BusyCursor() {
  if (!busy_) {
    busy_ = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_SQLWAIT));
    if (!busy_) busy_ = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
  }
  return busy_;
}

void Win32ScreenCursor::Set(State state) {
  if (state == state_) return;
  state_ = state;
  if (state == State::Busy) {
    // At once: a check pass does not return to the message loop until it is over.
    SetCursor(BusyCursor());
    return;
  }
  // Back to default: the window under the mouse knows which cursor belongs where it is.
  POINT at{};
  GetCursorPos(&at);
  HWND under = WindowFromPoint(at);
  if (under && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId()) {
    const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
    return;
  }
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
}

bool Win32ScreenCursor::ApplyToWindow() {
  if (state_ == State::Idle) return false;
  SetCursor(BusyCursor());
  return true;
}

Win32ScreenCursor& ScreenCursorInstance() {
  static Win32ScreenCursor instance;
  return instance;
}

}  // namespace dorvane
