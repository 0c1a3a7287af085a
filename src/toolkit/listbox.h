// A standard list box showing one of the logic's lists. The logic keeps the entries and hands the
// list box its changes; the list box holds every row's text too, so the user and outside readers
// (assistive tools, LB_GETTEXT) see them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "controls.h"
#include "seams.h"
#include "row_edits.h"
#include "text_lines.h"

namespace dorvane {

class ListBox : public ListView {
 public:
  ListBox() = default;
  ~ListBox() override;
  ListBox(const ListBox&) = delete;
  ListBox& operator=(const ListBox&) = delete;

  // `rowHeight` is applied after the font, which would otherwise size the rows to itself.
  void Create(const CreateArgs& args, int rowHeight);
  HWND Handle() const { return hwnd_; }

  // ListView
  void ShowAll(const TextLines& lines) override;
  void Append(std::string_view text) override;
  void Delete(std::size_t index) override;
  void Refill(const TextLines& rows, const std::vector<RowEdit>& edits) override;
  int SelectedIndex() const override;
  // An index the list does not have leaves it with no selection.
  void Select(int index) override;

  // How many rows the list box holds.
  int Count() const;

  // A row shows at most this many bytes of its entry (cut at a character's end, then "…").
  // No row of these lists is wide enough to show more, and the list box measures and paints a
  // row's whole text at every paint and keeps it again in UTF-16. The program's copy, which is
  // what is saved, keeps the whole entry.
  static constexpr std::size_t kLongestRow = 4096;

  int RowHeight() const;
  void SetRowHeight(int height);
  // Called after any mouse button went down on the list, once the list has handled the press
  // (a left press has moved the selection by then; in a double click, the double-click
  // notification has run).
  std::function<void()> onMouseDown;
  // The list's context menu was asked for, with the mouse (screen point) or from the keyboard
  // (-1, -1). Taken here rather than in the window: on its way up through the parents the
  // request no longer says which control it came from.
  std::function<void(POINT screen)> onContextMenu;
  // A key went down while the list has the focus, before the list handles it; true when the
  // key was taken, and the list does not see it.
  std::function<bool(WPARAM key)> onKeyDown;

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM, DWORD_PTR);
  // Sends a message that changes the rows; the list box takes those only from here.
  LRESULT Change(UINT msg, WPARAM wParam, LPARAM lParam);
  // Adds the row for an entry at row `at` (-1: at the end); false when the list box had no room
  // for it.
  bool AddRow(std::string_view text, int at);
  // Makes one edit of a Refill; raises when the list box had no room for a row.
  void Edit(const TextLines& rows, const RowEdit& edit);
  // Turns painting back on after a batch of row changes, and repaints the list whole.
  void PaintAgain();

  HWND hwnd_ = nullptr;
  // A row's text in UTF-16, kept between rows so a long load allocates it once.
  std::wstring wide_;
  bool changing_ = false;
};

}  // namespace dorvane
