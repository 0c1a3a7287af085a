#include "controls.h"

#include <commctrl.h>

#include "accessibility.h"
#include "subclass.h"
#include "container.h"

namespace dorvane {

namespace {

// Asked of a label by the window that paints it: the label's own text colour with kColourSet,
// 0 for a label without one. Next to the containers' reflected notifications.
constexpr UINT kTextColourQuery = WM_APP + 0x3A2;
// A colour is kept with this bit set, so black (0) still counts as "has a colour".
constexpr ULONG_PTR kColourSet = 0x01000000;

// A label with a colour of its own answers for it; the colour is the subclass's data.
LRESULT CALLBACK LabelColourProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                 DWORD_PTR colour) {
  if (msg == kTextColourQuery) return static_cast<LRESULT>(colour);
  return CallPrevious(hwnd, msg, wParam, lParam);
}

// A group box is a button, which drops the notifications of the controls inside it.
LRESULT CALLBACK GroupBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD_PTR) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (ReflectToControl(msg, wParam, lParam, result)) return result;
      return SendMessageW(GetParent(hwnd), msg, wParam, lParam);
    }
    case WM_ERASEBKGND: {
      // A group box paints only its frame and caption and leaves its inside to the parent,
      // which does not paint under its children.
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
  }
  return CallPrevious(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT StaticColours(HDC dc, HWND control) {
  const auto colour = static_cast<ULONG_PTR>(SendMessageW(control, kTextColourQuery, 0, 0));
  if (HighContrastOn()) {
    // The theme's text on the theme's face; a label's own colour (the grey hint) could vanish
    // on it.
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  } else if (colour & kColourSet) {
    SetTextColor(dc, static_cast<COLORREF>(colour & 0xFFFFFF));
  }
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void GroupBox::Create(const CreateArgs& args) {
  // WS_EX_CONTROLPARENT: the dialog navigation steps into the lists inside.
  hwnd_ = CreateChild(WC_BUTTONW, args, BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
  Subclass(hwnd_, GroupBoxProc, 0);
}

void Label::Create(const CreateArgs& args) {
  hwnd_ = CreateChild(WC_STATICW, args, SS_LEFT | SS_NOPREFIX, 0);
}

void Label::SetTextColour(COLORREF colour) {
  if (colour_) Unsubclass(hwnd_, &LabelColourProc, colour_);
  colour_ = colour | kColourSet;
  Subclass(hwnd_, &LabelColourProc, colour_);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void Button::Create(const CreateArgs& args) {
  hwnd_ = CreateChild(WC_BUTTONW, args, BS_PUSHBUTTON | WS_TABSTOP, 0);
  Subclass(hwnd_, SubclassProc, 0);
}

// The windows these buttons sit on are no dialogs, so nothing else makes the focused button the
// default one; the dialog navigation then answered Enter with an IDOK nobody takes.
LRESULT CALLBACK Button::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                      DWORD_PTR) {
  // https://learn.microsoft.com/windows/win32/controls/bm-setstyle
  switch (msg) {
    case WM_SETFOCUS: {
      LRESULT r = CallPrevious(hwnd, msg, wParam, lParam);
      SendMessageW(hwnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = CallPrevious(hwnd, msg, wParam, lParam);
      SendMessageW(hwnd, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      return r;
    }
  }
  return CallPrevious(hwnd, msg, wParam, lParam);
}

void DefaultButton::Create(const CreateArgs& args) {
  hwnd_ = CreateChild(WC_BUTTONW, args, BS_DEFPUSHBUTTON | WS_TABSTOP, 0);
}

void Frame::Create(const CreateArgs& args) {
  // Raised inner and lowered outer bevel together are the etched edge.
  hwnd_ = CreateChild(WC_STATICW, args, SS_ETCHEDFRAME, 0);
}

void Memo::Create(const CreateArgs& args) {
  hwnd_ = CreateChild(WC_EDITW, args,
                      ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                      WS_EX_CLIENTEDGE);
}

void Edit::Create(const CreateArgs& args) {
  hwnd_ = CreateChild(WC_EDITW, args, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
  Subclass(hwnd_, SubclassProc, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK Edit::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                    DWORD_PTR data) {
  auto* self = reinterpret_cast<Edit*>(data);
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = CallPrevious(hwnd, msg, wParam, lParam);
      auto* m = reinterpret_cast<const MSG*>(lParam);
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_CHAR:
      if (self->onKeyPress) self->onKeyPress(static_cast<wchar_t>(wParam));
      break;
  }
  return CallPrevious(hwnd, msg, wParam, lParam);
}

}  // namespace dorvane
