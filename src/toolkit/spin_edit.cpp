#include "spin_edit.h"

#include <commctrl.h>

#include <algorithm>

#include "container.h"
#include "dpi.h"
#include "interval.h"
#include "subclass.h"

namespace dorvane {

namespace {
constexpr UINT_PTR kRepeatTimer = 1;
constexpr int kArrowsWidth = 15;
}  // namespace

void TSpinEdit::Create(const CreateArgs& args, int arrowsId, int minValue, int maxValue,
                       int value) {
  min_ = minValue;
  max_ = maxValue;
  CreateArgs editArgs = args;
  editArgs.text = std::to_string(std::clamp(value, min_, max_));
  lastText_ = editArgs.text;
  // WS_CLIPCHILDREN keeps the edit's text from painting over the arrows inside it.
  edit_ = CreateChild(WC_EDITW, editArgs, ES_AUTOHSCROLL | WS_TABSTOP | WS_CLIPCHILDREN,
                      WS_EX_CLIENTEDGE);
  // The arrows sit inside the edit, as the field is one control of its given size; ScaleTo
  // places them and stops the edit's text short of them.
  CreateArgs arrowArgs;
  arrowArgs.parent = edit_;
  arrowArgs.id = arrowsId;
  arrows_ = CreateChild(UPDOWN_CLASSW, arrowArgs, 0, 0);
  ScaleTo(DpiOfWindow(edit_));
  SendMessageW(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(min_), max_);
  Subclass(edit_, EditProc, reinterpret_cast<DWORD_PTR>(this));
  Subclass(arrows_, ArrowsProc, reinterpret_cast<DWORD_PTR>(this));
}

void TSpinEdit::ScaleTo(int dpi) {
  RECT client;
  GetClientRect(edit_, &client);
  const int width = Scale(kArrowsWidth, dpi);
  MoveWindow(arrows_, client.right - width, 0, width, client.bottom, TRUE);
  SendMessageW(edit_, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width + 1));
}

int TSpinEdit::Value() const { return ReadFieldValue(HwndGetText(edit_)); }

void TSpinEdit::SetValue(int value) {
  HwndSetText(edit_, std::to_string(std::clamp(value, min_, max_)));
}

void TSpinEdit::Step(int direction) {
  long long stepped = static_cast<long long>(Value()) + direction;
  SetValue(static_cast<int>(std::clamp<long long>(stepped, min_, max_)));
}

bool TSpinEdit::AcceptsChar(wchar_t c) const {
  // Whole codes, not their low bytes: a full-width digit or 中 (U+4E2D, low byte "-") from an
  // input method is no digit or sign.
  if (c >= L'0' && c <= L'9') return true;
  if (c == L'+' || c == L'-') return true;
  wchar_t decimal[4] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 4) > 1 && c == decimal[0]) {
    return true;
  }
  return c < 32 && c != L'\r';
}

void TSpinEdit::ClampOnExit() {
  // Only a number outside the range is corrected; text that is no number stays as typed.
  auto number = ParseWholeNumber(HwndGetText(edit_));
  if (number && (*number < min_ || *number > max_)) SetValue(*number);
}

void TSpinEdit::TextMayHaveChanged() {
  // The edit reports a change for every WM_SETTEXT, even of the same text.
  std::string text = HwndGetText(edit_);
  if (text == lastText_) return;
  lastText_ = text;
  if (onChange) onChange();
}

int TSpinEdit::ArrowUnder(LPARAM clientPoint) const {
  RECT rc;
  GetClientRect(arrows_, &rc);
  POINT pt{static_cast<short>(LOWORD(clientPoint)), static_cast<short>(HIWORD(clientPoint))};
  if (!PtInRect(&rc, pt)) return 0;
  return pt.y < rc.bottom / 2 ? 1 : -1;
}

LRESULT CALLBACK TSpinEdit::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                     DWORD_PTR data) {
  auto* self = reinterpret_cast<TSpinEdit*>(data);
  switch (msg) {
    case WM_GETDLGCODE: {
      // Enter is the field's to refuse with a beep; the dialog navigation would take it first.
      LRESULT code = CallPrevious(hwnd, msg, wParam, lParam);
      auto* m = reinterpret_cast<const MSG*>(lParam);
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_CHAR:
      if (!self->AcceptsChar(static_cast<wchar_t>(wParam))) {
        MessageBeep(0);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_DOWN) {
        self->Step(wParam == VK_UP ? 1 : -1);
        return 0;
      }
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CallPrevious(hwnd, msg, wParam, lParam);
      self->ClampOnExit();
      return r;
    }
    case WM_PAINT:
    case WM_SETFOCUS:
    case WM_SETTEXT: {
      // The edit draws its whole client area, the arrows' part included; draw them again on
      // top.
      LRESULT r = CallPrevious(hwnd, msg, wParam, lParam);
      RedrawWindow(self->arrows_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return r;
    }
    case kReflectedCommand:
      if (HIWORD(wParam) == EN_CHANGE) {
        self->TextMayHaveChanged();
        return 1;
      }
      return 0;
  }
  return CallPrevious(hwnd, msg, wParam, lParam);
}

// The arrows step on release, and repeat while held, so their own press handling (which steps
// at once) is replaced.
LRESULT CALLBACK TSpinEdit::ArrowsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       DWORD_PTR data) {
  auto* self = reinterpret_cast<TSpinEdit*>(data);
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      self->pressed_ = self->ArrowUnder(lParam);
      if (self->pressed_ == 0) return 0;
      if (GetFocus() != self->edit_) SetFocus(self->edit_);
      SetCapture(hwnd);
      SetTimer(hwnd, kRepeatTimer, kRepeatDelayMs, nullptr);
      return 0;
    case WM_TIMER:
      if (wParam != kRepeatTimer) break;
      SetTimer(hwnd, kRepeatTimer, kRepeatIntervalMs, nullptr);
      if (self->pressed_ != 0) {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        if (self->ArrowUnder(MAKELPARAM(pt.x, pt.y)) == self->pressed_) {
          self->Step(self->pressed_);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      int pressed = self->pressed_;
      self->pressed_ = 0;
      KillTimer(hwnd, kRepeatTimer);
      if (GetCapture() == hwnd) ReleaseCapture();
      if (pressed != 0 && self->ArrowUnder(lParam) == pressed) self->Step(pressed);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (self->pressed_ != 0 && reinterpret_cast<HWND>(lParam) != hwnd) {
        self->pressed_ = 0;
        KillTimer(hwnd, kRepeatTimer);
      }
      return 0;
    case WM_MOUSEMOVE:
      return 0;
  }
  return CallPrevious(hwnd, msg, wParam, lParam);
}

}  // namespace dorvane
