#include "dialog_navigation.h"

#include <utility>

namespace dorvane {

void DialogNavigation::Add(HWND window, std::function<std::vector<HWND>()> tabOrder) {
  for (auto& n : windows_) {
    if (n.window == window) {
      n.tabOrder = std::move(tabOrder);
      return;
    }
  }
  windows_.push_back({window, std::move(tabOrder)});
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

bool DialogNavigation::Translate(MSG& msg) {
  std::erase_if(windows_, [](const Entry& n) { return !IsWindow(n.window); });
  for (const auto& n : windows_) {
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

}  // namespace dorvane
