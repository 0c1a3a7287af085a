// A window to put a control on in the controls' tests, and typing into a control.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "container.h"
#include "controls.h"
#include "test_support.h"

namespace dorvane {

// A visible top-level window that hands its children's notifications back to them, as the
// program's own containers do, and counts the tab control's page-change notifications.
class Host {
 public:
  Host() {
    test::App();
    static bool registered = false;
    if (!registered) {
      INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
      InitCommonControlsEx(&icc);
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = "DorvaneTestHost";
      RegisterClassA(&wc);
      registered = true;
    }
    hwnd_ = CreateWindowExA(0, "DorvaneTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            500, 400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetForegroundWindow(hwnd_);
    test::Pump(20);
  }
  ~Host() { DestroyWindow(hwnd_); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  HWND Handle() const { return hwnd_; }
  CreateArgs At(int id, int x, int y, int w, int h) const {
    CreateArgs args;
    args.parent = hwnd_;
    args.id = id;
    args.x = x;
    args.y = y;
    args.width = w;
    args.height = h;
    return args;
  }
  int pageNotifications = 0;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Host*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg == WM_NOTIFY) {
      auto code = reinterpret_cast<const NMHDR*>(lParam)->code;
      if (code == TCN_SELCHANGE || code == TCN_SELCHANGING) ++self->pageNotifications;
    }
    LRESULT result = 0;
    if (ReflectToControl(msg, wParam, lParam, result)) return result;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
};

// Types each byte of `chars` as a character, as the keyboard would.
inline void Type(HWND edit, const std::string& chars) {
  for (char c : chars) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

}  // namespace dorvane
