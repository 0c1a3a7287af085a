#include "listbox.h"

#include <commctrl.h>

// https://learn.microsoft.com/windows/win32/controls/bumper-list-box-control-reference-messages

namespace dorvane::win {

namespace {

// The list's own procedure, past our subclass. Our subclass only watches the mouse and the
// font, and under Wine the road through the subclass chain costs about a hundred times what
// the list itself does for a line, so every list operation of ours goes straight to the list:
// saving a 100,000-line log took 20 s through the chain and 0.2 s past it, and a check pass
// refills the status column three times faster.
WNDPROC ListProc(HWND list) {
  return reinterpret_cast<WNDPROC>(GetClassLongPtrA(list, GCLP_WNDPROC));
}

LRESULT ToList(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(ListProc(list), list, msg, wParam, lParam);
}

}  // namespace

void ListBox::Create(const CreateArgs& args, int rowHeight) {
  hwnd_ =
      CreateChild(WC_LISTBOXA, args, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                  WS_EX_CLIENTEDGE);
  SendMessageA(hwnd_, LB_SETITEMHEIGHT, 0, MAKELPARAM(rowHeight, 0));
  SetWindowSubclass(hwnd_, SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

int ListBox::Count() const { return static_cast<int>(ToList(hwnd_, LB_GETCOUNT, 0, 0)); }

std::string ListBox::Get(int index) const {
  auto length = ToList(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) {
    throw AppError("List index out of bounds (" + std::to_string(index) + ")");
  }
  std::string text(static_cast<size_t>(length) + 1, '\0');
  auto got =
      ToList(hwnd_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
  return text;
}

void ListBox::Append(const std::string& text) {
  ToList(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ListBox::Delete(int index) {
  if (ToList(hwnd_, LB_DELETESTRING, static_cast<WPARAM>(index), 0) == LB_ERR) {
    throw AppError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

void ListBox::Clear() { ToList(hwnd_, LB_RESETCONTENT, 0, 0); }

int ListBox::SelectedIndex() const { return static_cast<int>(ToList(hwnd_, LB_GETCURSEL, 0, 0)); }

void ListBox::Select(int index) {
  // Systems differ on what LB_SETCURSEL does with an index past the end (Wine keeps the old
  // selection); ours always clears it, so a mirrored selection never points at a stale row.
  if (index < 0 || index >= Count()) index = -1;
  ToList(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ListBox::Assign(const std::vector<std::string>& entries) {
  // One redraw for the whole batch, and the storage reserved up front: a long log file loads
  // in one go instead of repainting and growing the list once per line.
  size_t bytes = 0;
  for (const auto& e : entries) bytes += e.size() + 1;
  SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
  ToList(hwnd_, LB_RESETCONTENT, 0, 0);
  ToList(hwnd_, LB_INITSTORAGE, entries.size(), static_cast<LPARAM>(bytes));
  for (const auto& e : entries) {
    ToList(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
  }
  SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

int ListBox::RowHeight() const {
  return static_cast<int>(SendMessageA(hwnd_, LB_GETITEMHEIGHT, 0, 0));
}

LRESULT CALLBACK ListBox::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) {
  auto* self = reinterpret_cast<ListBox*>(data);
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
      LRESULT r = DefSubclassProc(hwnd, msg, wParam, lParam);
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
      LRESULT r = DefSubclassProc(hwnd, msg, wParam, lParam);
      SendMessageA(hwnd, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
      return r;
    }
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace dorvane::win
