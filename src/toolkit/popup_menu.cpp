#include "popup_menu.h"

#include "controls.h"
#include "system_error.h"
#include "text.h"

namespace dorvane {

PopupMenu::~PopupMenu() {
  if (menu_) DestroyMenu(menu_);
}

void PopupMenu::Create(const std::vector<MenuItemArgs>& items) {
  menu_ = CreatePopupMenu();
  if (!menu_) throw ErrorOfCode(GetLastError());
  for (const auto& item : items) {
    if (item.caption == "-") {
      AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu_, MF_STRING, static_cast<UINT_PTR>(item.id), Wide(item.caption).c_str());
    }
  }
}

void PopupMenu::Popup(HWND owner, POINT screen) const {
  // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-trackpopupmenu
  TrackPopupMenu(menu_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                 owner, nullptr);
}

}  // namespace dorvane
