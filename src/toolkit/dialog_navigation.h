// The keyboard's way between the controls of a window that is no dialog: Tab, Shift+Tab and the
// arrow keys, run from the message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace dorvane {

// The window Tab (or, with `previous`, Shift+Tab) moves the focus to from `from` in `order`,
// passing by windows that are hidden or disabled; `from` may also be a window inside one of
// them. Null when no window of `order` can take the focus.
HWND NextTabStop(const std::vector<HWND>& order, HWND from, bool previous);

class DialogNavigation {
 public:
  // Tab, Shift+Tab and the arrow keys move the focus between the controls of `window`. With a
  // `tabOrder`, Tab and Shift+Tab go round the windows it lists (asked anew at every press)
  // instead of following the windows' stacking order.
  void Add(HWND window, std::function<std::vector<HWND>()> tabOrder = {});
  // The message loop's part: true when it took `msg`.
  bool Translate(MSG& msg);

 private:
  struct Entry {
    HWND window;
    std::function<std::vector<HWND>()> tabOrder;
  };
  std::vector<Entry> windows_;
};

}  // namespace dorvane
