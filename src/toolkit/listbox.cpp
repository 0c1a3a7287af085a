#include "listbox.h"

#include <commctrl.h>

#include <algorithm>

#include "list_scroll.h"
#include "regional.h"
#include "system_error.h"

// https://learn.microsoft.com/windows/win32/controls/bumper-list-box-control-reference-messages

namespace dorvane {

namespace {

AppError NoRoom() { return AppError(SystemErrorText(ERROR_NOT_ENOUGH_MEMORY)); }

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
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    if (GetWindowLongPtrW(hwnd_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ListBox::Proc)) {
      SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc_));
    }
  }
}

void ListBox::Create(const CreateArgs& args, int rowHeight) {
  hwnd_ =
      CreateChild(WC_LISTBOXA, args, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                  WS_EX_CLIENTEDGE);
  SendMessageA(hwnd_, LB_SETITEMHEIGHT, 0, MAKELPARAM(rowHeight, 0));
  // A plain subclass rather than SetWindowSubclass: under Wine every message through the
  // common controls' subclass chain looks its chain up in a window property, a round trip to
  // the Wine server, which made a 100,000-line log's load take seconds. This one costs a call.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  listProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListBox::Proc)));
}

int ListBox::Count() const { return static_cast<int>(lines_.Count()); }

std::string ListBox::Get(int index) const {
  if (index < 0 || index >= Count()) {
    throw AppError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return std::string(lines_.At(static_cast<std::size_t>(index)));
}

LRESULT ListBox::Change(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Painting stops at the first row that changes while redraw is held, not at the hold: turning
  // it back on repaints the scroll bar whether or not anything moved (about 4 ms under Wine, the
  // better part of a check pass's own work), which a pass that changes no row need not pay.
  if (redrawHeld_ > 0) SuspendPaint();
  const bool outer = changing_;
  changing_ = true;
  const LRESULT result = SendMessageA(hwnd_, msg, wParam, lParam);
  changing_ = outer;
  return result;
}

void ListBox::SuspendPaint() {
  if (paintSuspended_) return;
  SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
  paintSuspended_ = true;
}

bool ListBox::AddRow(const char* text, std::size_t length, int at) {
  if (redrawHeld_ > 0) SuspendPaint();
  std::size_t shown = length;
  if (length > kLongestRow) {
    shown = 0;
    while (shown < kLongestRow)
      shown += AnsiLeadByte(static_cast<unsigned char>(text[shown])) ? 2 : 1;
    if (shown > kLongestRow)
      shown -= 2;  // a double-byte character across the limit stays out whole
  }
  // The row goes to the list box's own procedure in UTF-16, converted here: a 100,000-line log
  // is as many rows, and under Wine the way through SendMessageA (its hooks check, its own
  // conversion, and this wrapper's subclass, which has nothing to guard against rows added
  // here) cost a tenth more than the list box's own work. A double-byte code page never gives
  // more UTF-16 units than it had bytes.
  if (wide_.size() < shown + 2) wide_.resize(shown + 2);
  int units = 0;
  if (shown > 0) {
    units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(shown), wide_.data(),
                                static_cast<int>(shown));
    if (units == 0) return false;
  }
  if (shown < length) wide_[static_cast<std::size_t>(units++)] = L'\u2026';
  wide_[static_cast<std::size_t>(units)] = L'\0';
  const UINT msg = at < 0 ? LB_ADDSTRING : LB_INSERTSTRING;
  const WPARAM where = at < 0 ? 0 : static_cast<WPARAM>(at);
  return CallWindowProcW(listProc_, hwnd_, msg, where, reinterpret_cast<LPARAM>(wide_.data())) >= 0;
}

void ListBox::Append(const std::string& text) {
  const std::size_t at = lines_.Count();
  lines_.Append(text);
  if (leftover_ == 0) {
    if (!AddRow(text.c_str(), text.size(), -1)) {
      lines_.Erase(at);
      throw NoRoom();
    }
    return;
  }
  // A row kept from a held Clear stands where this entry goes: one that already says the same
  // stays as it is; another is replaced, the new row going in before the old one goes out, so
  // that a list box with no room for it keeps every row it had.
  if (stale_.At(at) != text) {
    if (!AddRow(text.c_str(), text.size(), static_cast<int>(at))) {
      lines_.Erase(at);
      throw NoRoom();
    }
    Change(LB_DELETESTRING, at + 1, 0);
  }
  --leftover_;
}

void ListBox::Delete(int index) {
  if (index < 0 || index >= Count()) {
    throw AppError("List index out of bounds (" + std::to_string(index) + ")");
  }
  Change(LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  lines_.Erase(static_cast<std::size_t>(index));
  // The kept rows after it move up a place, and what they say with them.
  if (static_cast<std::size_t>(index) < stale_.Count())
    stale_.Erase(static_cast<std::size_t>(index));
}

void ListBox::Clear() {
  if (redrawHeld_ == 0) {
    Change(LB_RESETCONTENT, 0, 0);
    lines_.Clear();
    return;
  }
  // Emptied while redraw is held, the list is most often refilled with much the same rows
  // before the hold ends (the status column at every check pass): the rows stay for the
  // Appends that follow to reuse, and what is left of them goes when the hold ends. The copy,
  // which is what every read and save sees, is empty at once.
  const std::size_t rows = lines_.Count() + leftover_;
  for (std::size_t i = lines_.Count(); i < rows; ++i) lines_.Append(stale_.At(i));
  stale_.Clear();
  std::swap(stale_, lines_);
  leftover_ = stale_.Count();
  clearedWhileHeld_ = true;
  // An emptied list has no selection; the kept rows must not show one either.
  if (SendMessageA(hwnd_, LB_GETCURSEL, 0, 0) != LB_ERR) {
    SendMessageA(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

void ListBox::DropKeptRows() {
  if (leftover_ > 0) SuspendPaint();
  while (leftover_ > 0) {
    --leftover_;
    Change(LB_DELETESTRING, lines_.Count() + leftover_, 0);
  }
  stale_.Clear();
}

int ListBox::SelectedIndex() const {
  return static_cast<int>(SendMessageA(hwnd_, LB_GETCURSEL, 0, 0));
}

void ListBox::Select(int index) {
  // Systems differ on what LB_SETCURSEL does with an index past the end (Wine keeps the old
  // selection); ours always clears it, so a mirrored selection never points at a stale row.
  if (index < 0 || index >= Count()) index = -1;
  SendMessageA(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ListBox::Assign(TextLines lines) {
  // One redraw for the whole batch, and the storage reserved up front: a long log file loads
  // in one go instead of repainting and growing the list once per line.
  HeldRedraw held(*this);
  Change(LB_RESETCONTENT, 0, 0);
  leftover_ = 0;
  stale_.Clear();
  lines_ = std::move(lines);
  bool added = true;
  try {
    const std::size_t rows = lines_.Count();
    const std::size_t bytes = std::min(lines_.FileBytes().size(), rows * (kLongestRow + 4));
    Change(LB_INITSTORAGE, rows, static_cast<LPARAM>(bytes));
    lines_.ForEachCString(0, [&](const char* text, std::size_t length) {
      if (added) added = AddRow(text, length, -1);
    });
  } catch (...) {
    // A row's own memory ran out: as with no room in the list box, below.
    EndFailedAssign();
    throw;
  }
  if (!added) {
    EndFailedAssign();
    throw NoRoom();
  }
}

void ListBox::EndFailedAssign() {
  // The rows and the copy stay one list: with no room for every row, neither keeps any, and
  // the copy's memory goes back, so that what comes next (the start's own log line) has room.
  Change(LB_RESETCONTENT, 0, 0);
  lines_.Clear();
  leftover_ = 0;
  stale_.Clear();
}

void ListBox::HoldRedraw() { ++redrawHeld_; }

void ListBox::ReleaseRedraw() {
  if (redrawHeld_ == 0 || --redrawHeld_ > 0) return;
  DropKeptRows();
  if (paintSuspended_) {
    paintSuspended_ = false;
    SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  if (clearedWhileHeld_) {
    // Where an emptied and refilled list would stand: scrolled to its first row.
    clearedWhileHeld_ = false;
    if (SendMessageA(hwnd_, LB_GETTOPINDEX, 0, 0) > 0) SendMessageA(hwnd_, LB_SETTOPINDEX, 0, 0);
  }
}

int ListBox::RowHeight() const {
  return static_cast<int>(SendMessageA(hwnd_, LB_GETITEMHEIGHT, 0, 0));
}

void ListBox::SetRowHeight(int height) {
  SendMessageA(hwnd_, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
  InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT CALLBACK ListBox::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<ListBox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) {
    // The wrapper is gone and others subclassed the list after it: the list's own procedure
    // is what this subclass passed every message to.
    return CallWindowProcW(reinterpret_cast<WNDPROC>(GetClassLongPtrW(hwnd, GCLP_WNDPROC)), hwnd,
                           msg, wParam, lParam);
  }
  const WNDPROC list = self->listProc_;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
      LRESULT r = CallWindowProcW(list, hwnd, msg, wParam, lParam);
      if (self->onMouseDown) self->onMouseDown();
      return r;
    }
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
      LRESULT r = CallWindowProcW(list, hwnd, msg, wParam, lParam);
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
      // The rows are a view of the program's copy, which is what gets saved: a change from
      // anywhere else (another program's message, say) would make them say something the
      // file will not, so the list box takes row changes only from this wrapper.
      if (ChangesRows(msg) && !self->changing_) return LB_ERR;
      break;
  }
  return CallWindowProcW(list, hwnd, msg, wParam, lParam);
}

}  // namespace dorvane
