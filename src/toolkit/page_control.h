// A tab control with one child window per page. Pages are switched only through SelectPage (or
// by the user on the tabs), because TCM_SETCURSEL on its own neither shows the page nor tells
// anyone.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "window.h"

namespace dorvane {

struct PageArgs {
  int id = 0;
  std::string caption;
};

// One page: a window under the tabs that holds the page's controls.
class TabSheet : public Window {
 public:
  void Create(const CreateArgs& args);

 private:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class PageControl {
 public:
  void Create(const CreateArgs& args, const std::vector<PageArgs>& pages);
  HWND Handle() const { return tab_; }
  HWND Page(int index) const { return pages_.at(static_cast<size_t>(index))->Handle(); }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  int ActivePage() const;
  // Shows page `index` without any notification. When the keyboard focus was on the page
  // being left, it moves to the new page's first control.
  void SelectPage(int index);
  // The tabs, then the shown page's controls that take the focus with Tab, in their order.
  std::vector<HWND> TabStops() const;
  // Lets Ctrl+Tab and Ctrl+Shift+Tab switch pages from the tabs and from every control on the
  // pages. Call once the pages' controls exist.
  void InstallPageKeys();
  // After the tab control has its new place and font at `dpi`: the tabs' padding for the dpi,
  // and the pages fitted again to the area under the tabs.
  void ScaleTo(int dpi);

 private:
  static LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM, DWORD_PTR);
  static LRESULT CALLBACK KeysProc(HWND, UINT, WPARAM, LPARAM, DWORD_PTR);
  static BOOL CALLBACK InstallOne(HWND, LPARAM);
  void ShowActivePage();
  RECT PageArea() const;

  HWND tab_ = nullptr;
  std::vector<std::unique_ptr<TabSheet>> pages_;
  bool padded_ = false;  // the tabs' padding was set for a dpi
};

}  // namespace dorvane
