#include "listbox.h"

#include <commctrl.h>

#include <algorithm>

#include "list_scroll.h"
#include "subclass.h"
#include "system_error.h"
#include "text.h"

// https://learn.microsoft.com/windows/win32/controls/bumper-list-box-control-reference-messages

namespace dorvane {

namespace {

SystemError<AppError> NoRoom() { return ErrorOfCode(ERROR_NOT_ENOUGH_MEMORY); }

// Messages that change a list box's rows.
bool ChangesRows(UINT msg) {
  switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_DIR:
    case LB_ADDFILE:
    case LB_SETCOUNT:
      return true;
    default:
      return false;
  }
}

}  // namespace

ListBox::~ListBox() {
  // The window may outlive this object (a test's host window, say): hand it back its own
  // procedure so no message reaches us afterwards.
  if (hwnd_ && IsWindow(hwnd_))
    Unsubclass(hwnd_, &ListBox::Proc, reinterpret_cast<DWORD_PTR>(this));
}

void ListBox::Create(const CreateArgs& args, int rowHeight) {
  hwnd_ =
      CreateChild(WC_LISTBOXW, args, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                  WS_EX_CLIENTEDGE);
  SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, MAKELPARAM(rowHeight, 0));
  Subclass(hwnd_, &ListBox::Proc, reinterpret_cast<DWORD_PTR>(this));
}

int ListBox::Count() const { return static_cast<int>(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0)); }

LRESULT ListBox::Change(UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool outer = changing_;
  changing_ = true;
  const LRESULT result = SendMessageW(hwnd_, msg, wParam, lParam);
  changing_ = outer;
  return result;
}

bool ListBox::AddRow(std::string_view text, int at) {
  const std::size_t length = text.size();
  std::size_t shown = length;
  if (length > kLongestRow) {
    shown = 0;
    while (shown < kLongestRow)
      shown += Cp936LeadByte(static_cast<unsigned char>(text[shown])) ? 2 : 1;
    if (shown > kLongestRow)
      shown -= 2;  // a double-byte character across the limit stays out whole
  }
  // The row goes to the list box's own procedure, not through SendMessageW: a long log is as
  // many rows, and that way adds the system's hook checks and the subclasses, which have nothing
  // to guard against rows added here.
  if (wide_.size() < shown + 2) wide_.resize(shown + 2);
  int units = 0;
  if (shown > 0) {
    units = WideInto(text.substr(0, shown), wide_.data(), static_cast<int>(shown));
    if (units == 0) return false;
  }
  if (shown < length) wide_[static_cast<std::size_t>(units++)] = L'\u2026';
  wide_[static_cast<std::size_t>(units)] = L'\0';
  const UINT msg = at < 0 ? LB_ADDSTRING : LB_INSERTSTRING;
  const WPARAM where = at < 0 ? 0 : static_cast<WPARAM>(at);
  return CallOwnProcedure(hwnd_, msg, where, reinterpret_cast<LPARAM>(wide_.data())) >= 0;
}

void ListBox::ShowAll(const TextLines& lines) {
  // One redraw for the whole batch, and the storage reserved up front: a long log file loads
  // in one go instead of repainting and growing the list once per line.
  SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  Change(LB_RESETCONTENT, 0, 0);
  // With no room for every row, the list keeps none, so that it and the logic's entries, which
  // the failure empties too, stay one list, and it draws again.
  auto keepNone = [&] {
    Change(LB_RESETCONTENT, 0, 0);
    PaintAgain();
  };
  bool added = true;
  try {
    const std::size_t rows = lines.Count();
    const std::size_t bytes = std::min(lines.FileBytes().size(), rows * (kLongestRow + 4));
    Change(LB_INITSTORAGE, rows, static_cast<LPARAM>(bytes));
    for (std::size_t i = 0; added && i < rows; ++i) added = AddRow(lines.At(i), -1);
  } catch (...) {
    // A row's own memory ran out.
    keepNone();
    throw;
  }
  if (!added) {
    keepNone();
    throw NoRoom();
  }
  PaintAgain();
}

void ListBox::Append(std::string_view text) {
  if (!AddRow(text, -1)) throw NoRoom();
}

void ListBox::Delete(std::size_t index) { Change(LB_DELETESTRING, index, 0); }

void ListBox::Edit(const TextLines& rows, const RowEdit& edit) {
  switch (edit.kind) {
    case RowEdit::Kind::Replace:
      if (!AddRow(rows.At(edit.index), static_cast<int>(edit.index))) throw NoRoom();
      Change(LB_DELETESTRING, edit.index + 1, 0);
      break;
    case RowEdit::Kind::Append:
      if (!AddRow(rows.At(edit.index), -1)) throw NoRoom();
      break;
    case RowEdit::Kind::Delete:
      Change(LB_DELETESTRING, edit.index, 0);
      break;
  }
}

void ListBox::Refill(const TextLines& rows, const std::vector<RowEdit>& edits) {
  // An emptied list has no selection; the rows that stay must not show one either.
  if (SendMessageW(hwnd_, LB_GETCURSEL, 0, 0) != LB_ERR) {
    SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  // Painting stops only for a batch that changes a row: turning it back on repaints the scroll
  // bar whether or not anything moved, which a pass that changes no row need not pay. Painting
  // at every row instead would cost more than the rest of the pass, and nobody sees the rows in
  // between.
  if (!edits.empty()) {
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    try {
      for (const RowEdit& edit : edits) Edit(rows, edit);
    } catch (...) {
      Change(LB_RESETCONTENT, 0, 0);
      PaintAgain();
      throw;
    }
    PaintAgain();
  }
  // Where an emptied and refilled list stands: the focus rectangle on the first row, no anchor
  // for a selection to extend from, and scrolled to the top. LB_SETCARETINDEX is documented for
  // lists of multiple selection; a single-selection list keeps its caret all the same, and the
  // keyboard moves on from it.
  if (SendMessageW(hwnd_, LB_GETCARETINDEX, 0, 0) > 0) {
    SendMessageW(hwnd_, LB_SETCARETINDEX, 0, FALSE);
  }
  if (SendMessageW(hwnd_, LB_GETANCHORINDEX, 0, 0) != -1) {
    SendMessageW(hwnd_, LB_SETANCHORINDEX, static_cast<WPARAM>(-1), 0);
  }
  if (SendMessageW(hwnd_, LB_GETTOPINDEX, 0, 0) > 0) SendMessageW(hwnd_, LB_SETTOPINDEX, 0, 0);
}

void ListBox::PaintAgain() {
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

int ListBox::SelectedIndex() const {
  return static_cast<int>(SendMessageW(hwnd_, LB_GETCURSEL, 0, 0));
}

void ListBox::Select(int index) {
  // Systems differ on what LB_SETCURSEL does with an index past the end (Wine keeps the old
  // selection); ours always clears it, so a mirrored selection never points at a stale row.
  if (index < 0 || index >= Count()) index = -1;
  SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int ListBox::RowHeight() const {
  return static_cast<int>(SendMessageW(hwnd_, LB_GETITEMHEIGHT, 0, 0));
}

void ListBox::SetRowHeight(int height) {
  SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
  InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT CALLBACK ListBox::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD_PTR data) {
  auto* self = reinterpret_cast<ListBox*>(data);
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
      LRESULT r = CallPrevious(hwnd, msg, wParam, lParam);
      if (self->onMouseDown) self->onMouseDown();
      return r;
    }
    case WM_KEYDOWN:
      if (self->onKeyDown && self->onKeyDown(wParam)) return 0;
      break;
    case WM_CONTEXTMENU:
      if (self->onContextMenu) {
        self->onContextMenu(
            POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
      }
      break;
    case WM_SETFONT: {
      // A new font resizes the rows to it; keep ours.
      int height = self->RowHeight();
      LRESULT r = CallPrevious(hwnd, msg, wParam, lParam);
      SendMessageW(hwnd, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
      return r;
    }
    case WM_VSCROLL:
      if (ScrollListToThumb(hwnd, wParam)) return 0;
      break;
    case WM_NCDESTROY:
      self->hwnd_ = nullptr;
      break;
    default:
      // The rows show the logic's entries, which are what gets saved: a change from anywhere
      // else (another program's message, say) would make them say something the file will
      // not, so the list box takes row changes only from this wrapper.
      if (ChangesRows(msg) && !self->changing_) return LB_ERR;
      break;
  }
  return CallPrevious(hwnd, msg, wParam, lParam);
}

}  // namespace dorvane
