// A standard list box showing a list whose entries the program keeps itself. The list box holds
// every row's text too, so the user and outside readers (assistive tools, LB_GETTEXT) see them;
// the program reads, saves and exports from its own copy and never reads the rows back.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "controls.h"
#include "seams.h"
#include "text_lines.h"

namespace dorvane {

class ListBox : public TextList {
 public:
  ListBox() = default;
  ~ListBox() override;
  ListBox(const ListBox&) = delete;
  ListBox& operator=(const ListBox&) = delete;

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
  void Assign(TextLines lines) override;
  std::string_view FileBytes() const override { return lines_.FileBytes(); }
  const TextLines& Lines() const { return lines_; }
  void HoldRedraw() override;
  // The last release turns redraw back on and repaints the list whole, if a row changed.
  void ReleaseRedraw() override;

  // A row shows at most this many bytes of its entry (cut at a character's end, then "…").
  // No row of these lists is wide enough to show more, and the list box measures and paints a
  // row's whole text: a 50 MB row took it seconds at every paint and twice that in UTF-16
  // memory. The program's copy, which is what is saved, keeps the whole entry.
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

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM, DWORD_PTR);
  // Sends a message that changes the rows; the list box takes those only from here.
  LRESULT Change(UINT msg, WPARAM wParam, LPARAM lParam);
  // Adds the row for an entry at row `at` (-1: at the end); false when the list box had no room
  // for it.
  bool AddRow(const char* text, std::size_t length, int at);
  // Turns WM_SETREDRAW off, once, until the last hold is let go.
  void SuspendPaint();
  // Removes the rows a held Clear kept that no Append reused.
  void DropKeptRows();
  // Empties the rows and the copy of an Assign that could not add every row.
  void EndFailedAssign();

  HWND hwnd_ = nullptr;
  WNDPROC listProc_ = nullptr;
  // A row's text in UTF-16, kept between rows so a long load allocates it once.
  std::wstring wide_;
  bool changing_ = false;
  int redrawHeld_ = 0;
  // WM_SETREDRAW is off: a row changed while redraw was held.
  bool paintSuspended_ = false;
  TextLines lines_;
  // After a Clear while redraw is held: the rows from lines_.Count() on are `leftover_` rows
  // kept from before it, and stale_.At(i) is what row i says.
  TextLines stale_;
  std::size_t leftover_ = 0;
  bool clearedWhileHeld_ = false;
};

}  // namespace dorvane
