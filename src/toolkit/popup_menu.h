// A popup menu whose commands arrive at its owner window as WM_COMMAND.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace dorvane {

struct MenuItemArgs {
  int id = 0;
  std::string caption;  // "-" makes a separator
};

class PopupMenu {
 public:
  PopupMenu() = default;
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;
  ~PopupMenu();

  void Create(const std::vector<MenuItemArgs>& items);
  HMENU Handle() const { return menu_; }
  // Opens the menu with its top-left corner at the screen point; the chosen command is posted
  // to `owner` once the menu has closed.
  void Popup(HWND owner, POINT screen) const;

 private:
  HMENU menu_ = nullptr;
};

}  // namespace dorvane
