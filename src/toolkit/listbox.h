// A standard list box holding its own texts, so outside readers get them with LB_GETTEXT.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "controls.h"
#include "seams.h"

namespace dorvane::win {

class ListBox : public TextList {
 public:
  // `rowHeight` is applied after the font, which would otherwise size the rows to itself.
  void Create(const CreateArgs& args, int rowHeight);
  HWND Handle() const { return hwnd_; }

  int Count() const override;
  std::string Get(int index) const override;
  void Append(const std::string& text) override;
  void Delete(int index) override;
  void Clear() override;
  int SelectedIndex() const override;
  // An index the list does not have leaves it with no selection.
  void Select(int index) override;
  void Assign(const std::vector<std::string>& entries) override;

  int RowHeight() const;
  // Called after any mouse button went down on the list, once the list has handled the press
  // (a left press has moved the selection by then; in a double click, the double-click
  // notification has run).
  std::function<void()> onMouseDown;
  // The list's context menu was asked for, with the mouse (screen point) or from the keyboard
  // (-1, -1). Taken here rather than in the window: on its way up through the parents the
  // request no longer says which control it came from.
  std::function<void(POINT screen)> onContextMenu;

 private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  HWND hwnd_ = nullptr;
};

}  // namespace dorvane::win
