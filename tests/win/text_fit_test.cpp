// Every label, button, banner, group caption, toolbar caption and tab of the main window and the
// About box shows its whole text at every display scale: the text measured in the control's own
// font, drawn the way the control draws it, lies inside the control.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "about.h"
#include "dpi.h"
#include "form_fixture.h"

namespace dorvane {
namespace {

struct Extent {
  int width;
  int height;
};

// `text` in `control`'s own font, measured with `format` (DT_CALCRECT is added) in a rectangle
// `wrapWidth` wide.
Extent Measure(HWND control, const std::string& text, UINT format, int wrapWidth = 0) {
  HDC dc = GetDC(control);
  auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  RECT rc{0, 0, wrapWidth, 0};
  DrawTextA(dc, text.c_str(), -1, &rc, format | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {rc.right - rc.left, rc.bottom - rc.top};
}

std::string Describe(const std::string& kind, const std::string& text, Extent need, int width,
                     int height) {
  return kind + " \"" + text + "\": the text takes " + std::to_string(need.width) + " x " +
         std::to_string(need.height) + ", the control gives " + std::to_string(width) + " x " +
         std::to_string(height);
}

struct Walk {
  std::vector<std::string> cutShort;
  int dpi;
};

// A static label draws with DrawText at its client width: SS_LEFT wraps at blanks and breaks
// what is too long, and a line beyond the client area is not seen.
void CheckLabel(HWND label, const std::string& text, Walk& walk) {
  const auto style = static_cast<UINT>(GetWindowLongPtrA(label, GWL_STYLE));
  const UINT format = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
  RECT client;
  GetClientRect(label, &client);
  const Extent line = Measure(label, text, format | DT_SINGLELINE);
  const Extent drawn = Measure(label, text, format | DT_WORDBREAK, client.right);
  if (line.width > client.right || drawn.height > line.height) {
    walk.cutShort.push_back(Describe("label", text, line, client.right, client.bottom));
  }
}

// Push buttons, the group box's caption, the banner: one line inside the control's 3-D edge.
void CheckOneLine(HWND control, const std::string& kind, const std::string& text, int edge,
                  Walk& walk) {
  RECT client;
  GetClientRect(control, &client);
  const Extent line = Measure(control, text, DT_SINGLELINE);
  if (line.width > client.right - 2 * edge) {
    walk.cutShort.push_back(Describe(kind, text, line, client.right - 2 * edge, client.bottom));
  }
}

// The toolbar writes each caption under the picture across the button, less the drop-down
// arrow's part, and ends a caption that does not fit with an ellipsis.
void CheckToolbar(HWND bar, Walk& walk) {
  const int buttons = static_cast<int>(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
  auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(bar, TB_GETIMAGELIST, 0, 0));
  int imageWidth = 0, imageHeight = 0;
  ImageList_GetIconSize(images, &imageWidth, &imageHeight);
  for (int i = 0; i < buttons; ++i) {
    TBBUTTON button{};
    SendMessageA(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
    if (button.fsStyle & BTNS_SEP) continue;
    char caption[64] = {};
    SendMessageA(bar, TB_GETBUTTONTEXTA, static_cast<WPARAM>(button.idCommand),
                 reinterpret_cast<LPARAM>(caption));
    RECT rc{};
    SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
    const int arrow = (button.fsStyle & BTNS_DROPDOWN) ? Scale(14, walk.dpi) : 0;
    const int width = rc.right - rc.left - arrow - 2 * GetSystemMetrics(SM_CXEDGE);
    const int height = rc.bottom - rc.top - imageHeight;
    const Extent line = Measure(bar, caption, DT_SINGLELINE);
    if (line.width > width || line.height > height) {
      walk.cutShort.push_back(Describe("toolbar caption", caption, line, width, height));
    }
  }
}

// Each tab is as wide as the tab control made it for its caption and padding.
void CheckTabs(HWND tabs, Walk& walk) {
  const int count = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char caption[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = sizeof caption;
    SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    RECT rc{};
    SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
    const Extent line = Measure(tabs, caption, DT_SINGLELINE);
    if (line.width > rc.right - rc.left || line.height > rc.bottom - rc.top) {
      walk.cutShort.push_back(
          Describe("tab", caption, line, rc.right - rc.left, rc.bottom - rc.top));
    }
  }
}

BOOL CALLBACK CheckChild(HWND child, LPARAM lp) {
  Walk& walk = *reinterpret_cast<Walk*>(lp);
  const std::string cls = test::ClassName(child);
  const std::string text = test::WindowText(child);
  const auto style = static_cast<UINT>(GetWindowLongPtrA(child, GWL_STYLE));
  const int edge = GetSystemMetrics(SM_CXEDGE);
  if (cls == "Static" && !text.empty() && (style & SS_TYPEMASK) <= SS_RIGHT) {
    CheckLabel(child, text, walk);
  } else if (cls == "Button" && (style & BS_TYPEMASK) == BS_GROUPBOX) {
    CheckOneLine(child, "group caption", text, edge, walk);
  } else if (cls == "Button") {
    CheckOneLine(child, "button", text, edge, walk);
  } else if (cls == "TPanel") {
    CheckOneLine(child, "banner", text, 1, walk);
  } else if (cls == TOOLBARCLASSNAMEA) {
    CheckToolbar(child, walk);
  } else if (cls == WC_TABCONTROLA) {
    CheckTabs(child, walk);
  }
  return TRUE;
}

// The texts of `window`'s controls that do not show whole.
std::vector<std::string> TextsCutShort(HWND window, int dpi) {
  Walk walk{{}, dpi};
  EnumChildWindows(window, &CheckChild, reinterpret_cast<LPARAM>(&walk));
  return walk.cutShort;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += "\n  " + line;
  return all;
}

class TextFit : public test::FormFixture {};

// As made, at the scale the run's display has (the runs at other scales set it).
DISPLAY_SCALE_TEST_F(TextFit, EveryTextShowsWholeAtTheDisplayScale) {
  const int dpi = SystemDpi();
  if (const int expected = test::ExpectedSystemDpi()) {
    ASSERT_EQ(dpi, expected) << "the run's display scale did not take";
  }
  const auto form = TextsCutShort(Form(), dpi);
  EXPECT_TRUE(form.empty()) << "main window at " << dpi << " dpi:" << Lines(form);
  TAboutBox about;
  const auto box = TextsCutShort(about.Handle(), dpi);
  EXPECT_TRUE(box.empty()) << "About box at " << dpi << " dpi:" << Lines(box);
}

// After a move to a monitor of each scale, and back.
TEST_F(TextFit, EveryTextShowsWholeAfterAMoveToEachScale) {
  TAboutBox about;
  const int system = SystemDpi();
  for (int dpi : test::kScales) {
    test::SendDpiChanged(Form(), dpi, TForm1::kClientWidth, TForm1::kClientHeight);
    test::SendDpiChanged(about.Handle(), dpi, 323, 311);
    const auto form = TextsCutShort(Form(), dpi);
    EXPECT_TRUE(form.empty()) << "main window at " << dpi << " dpi:" << Lines(form);
    const auto box = TextsCutShort(about.Handle(), dpi);
    EXPECT_TRUE(box.empty()) << "About box at " << dpi << " dpi:" << Lines(box);
  }
  test::SendDpiChanged(Form(), system, TForm1::kClientWidth, TForm1::kClientHeight);
}

}  // namespace
}  // namespace dorvane
