/*
 * Takes a one-time snapshot of a dialog from its direct child windows; later changes to the dialog
 * do not reach it.
 */
#include "boxes.h"

#include "driver.h"
#include "driver_support.h"

namespace dorvane::e2e {

bool Box::HasButton(int id) const {
  for (const auto& b : buttons)
    if (b.id == id) return true;
  return false;
}

Box DescribeBox(HWND hwnd) {
  Box box;
  box.hwnd = hwnd;
  box.className = ClassOf(hwnd);
  box.caption = App::Text(hwnd);
  std::wstring longest;
  std::wstring messageText;
  bool haveMessage = false;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::wstring cls = ClassOf(child);
    int id = GetDlgCtrlID(child);
    if (_wcsicmp(cls.c_str(), L"Static") == 0) {
      LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
      // The type is a number, not flags: SS_ICON is 3, so a plain bit test would also match
      // SS_CENTER, 1.
      if ((style & SS_TYPEMASK) == SS_ICON) {
        if (SendWaiting(child, STM_GETICON, 0, 0, "STM_GETICON", 5000) != 0 &&
            IsWindowVisible(child))
          box.hasIcon = true;
        continue;
      }
      std::wstring text = App::Text(child);
      if (id == 0xFFFF) {
        messageText = text;
        haveMessage = true;
      }
      if (text.size() > longest.size()) longest = text;
    } else if (_wcsicmp(cls.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
      // Hidden buttons are left out, so HasButton is false for them.
      box.buttons.push_back({id, App::Text(child)});
    }
  }
  // The flag, not the text, decides: an empty static with id 0xFFFF still gives an empty message.
  box.text = haveMessage ? messageText : longest;
  return box;
}

}  // namespace dorvane::e2e
