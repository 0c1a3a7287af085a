#include "panel.h"

#include "accessibility.h"
#include "text.h"

namespace dorvane {

namespace {

constexpr WindowClass kPanelClass{"TPanel", 0, true, nullptr, nullptr};

struct PanelLook {
  COLORREF text;
  COLORREF background;
};

// The colours are looked up at every painting, so the banner follows a change of the system's
// colours, or of its high-contrast mode, while it runs.
PanelLook PanelColours(BannerColour colour) {
  if (HighContrastOn()) {
    // Only the theme's own pairs of text and background are sure to be told apart, and black
    // or red may be the very colour of the background. Each status takes a pair of its own,
    // so the three differ in both colours: nothing known yet in the window's own button text
    // on button face; reachable in the selection's colours, the pair the usual highlight
    // colour stands for; broken in the hyperlink colour on the window background, the pair
    // a theme keeps for text that must catch the eye.
    // https://learn.microsoft.com/windows/apps/design/accessibility/high-contrast-themes
    switch (colour) {
      case BannerColour::Highlight:
        return {GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)};
      case BannerColour::Red:
        return {GetSysColor(COLOR_HOTLIGHT), GetSysColor(COLOR_WINDOW)};
      case BannerColour::Black:
        break;
    }
    return {GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE)};
  }
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  switch (colour) {
    case BannerColour::Highlight:
      return {GetSysColor(COLOR_HIGHLIGHT), face};
    case BannerColour::Red:
      return {RGB(255, 0, 0), face};
    case BannerColour::Black:
      break;
  }
  return {RGB(0, 0, 0), face};
}

}  // namespace

void Panel::Create(const CreateArgs& args) { CreateChildFrom(kPanelClass, args); }

std::string Panel::Text() const { return HwndGetText(hwnd_); }

void Panel::SetText(const std::string& text) { HwndSetText(hwnd_, text); }

void Panel::SetColour(BannerColour colour) {
  colour_ = colour;
  InvalidateRect(hwnd_, nullptr, TRUE);
}

COLORREF Panel::TextColour() const { return PanelColours(colour_).text; }

COLORREF Panel::BackgroundColour() const { return PanelColours(colour_).background; }

LRESULT Panel::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd_, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT: {
      // The default handler stores the text but does not repaint it, nor tell screen readers,
      // which read the text as the banner's name and announce a change of it.
      const std::wstring before = HwndGetWideText(hwnd_);
      const LRESULT r = Default(msg, wParam, lParam);
      InvalidateRect(hwnd_, nullptr, TRUE);
      if (HwndGetWideText(hwnd_) != before) AnnounceTextChange(hwnd_);
      return r;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills everything
    case WM_PAINT:
      Paint();
      return 0;
  }
  return Default(msg, wParam, lParam);
}

void Panel::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT rc;
  GetClientRect(hwnd_, &rc);
  const PanelLook look = PanelColours(colour_);
  SetBkColor(dc, look.background);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  DrawEdge(dc, &rc, BDR_RAISEDINNER, BF_RECT);
  const std::wstring text = HwndGetWideText(hwnd_);
  HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, look.text);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
  EndPaint(hwnd_, &ps);
}

}  // namespace dorvane
