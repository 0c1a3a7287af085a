// The window in high contrast: every text in the theme's colours, the banner's three states
// still told apart, and a switch of the theme while it runs repainting in the new colours.
// Wine has no high-contrast mode (SPI_SETHIGHCONTRAST is refused, SPI_GETHIGHCONTRAST always
// says off), so the tests answer "on" through the toolkit's question, set the theme's colours
// with SetSysColors and send the window what Windows sends after a switch.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "about.h"
#include "accessibility.h"
#include "client_pixels.h"
#include "controls.h"
#include "panel.h"
#include "form_fixture.h"

namespace dorvane {
namespace {

bool AnswerOn() { return true; }

// The theme's text colour: one no other part of the window paints with (the bevel is white).
constexpr COLORREF kThemeText = RGB(240, 255, 240);

// The colours of a dark high-contrast theme (as High Contrast Black), in which the usual black
// text is invisible on the button face.
constexpr std::pair<int, COLORREF> kDarkTheme[] = {
    {COLOR_BTNFACE, RGB(0, 0, 0)},        {COLOR_BTNTEXT, kThemeText},
    {COLOR_WINDOW, RGB(0, 0, 0)},         {COLOR_WINDOWTEXT, RGB(255, 255, 255)},
    {COLOR_HIGHLIGHT, RGB(26, 235, 255)}, {COLOR_HIGHLIGHTTEXT, RGB(0, 0, 0)},
    {COLOR_HOTLIGHT, RGB(255, 255, 0)},   {COLOR_GRAYTEXT, RGB(63, 242, 63)},
};

// Puts the theme's colours in place and high contrast on, and back as they were at the end.
class Theme {
 public:
  Theme() {
    for (const auto& [element, colour] : kDarkTheme) {
      elements_.push_back(element);
      before_.push_back(GetSysColor(element));
      colours_.push_back(colour);
    }
  }
  ~Theme() { Off(); }
  void On() {
    Colours();
    SetHighContrastQuery(&AnswerOn);
  }
  void Colours() {
    SetSysColors(static_cast<int>(elements_.size()), elements_.data(), colours_.data());
  }
  void Off() {
    SetHighContrastQuery(nullptr);
    SetSysColors(static_cast<int>(elements_.size()), elements_.data(), before_.data());
  }

 private:
  std::vector<int> elements_;
  std::vector<COLORREF> before_;
  std::vector<COLORREF> colours_;
};

// What Windows sends a top-level window after the user switched high contrast on or off.
void SendThemeSwitch(HWND window) {
  SendMessageA(window, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  SendMessageA(window, WM_SYSCOLORCHANGE, 0, 0);
}

// The colour the window's WM_CTLCOLORSTATIC gives the static `control` to write with.
COLORREF StaticTextColour(HWND parent, HWND control) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetTextColor(dc, RGB(1, 2, 3));
  SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(control));
  const COLORREF colour = GetTextColor(dc);
  DeleteDC(dc);
  return colour;
}

// How many of the window's client pixels, as shown on screen, are `rgb`.
int PixelsOf(HWND hwnd, COLORREF rgb) {
  const DWORD want = (GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb);
  int n = 0;
  for (const COLORREF pixel : test::ClientPixels(hwnd)) {
    if ((pixel & 0xFFFFFF) == want) ++n;
  }
  return n;
}

// Pumps until `done` holds or two seconds passed.
template <typename Done>
bool WaitFor(Done done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > 2000) return false;
    test::Pump(20);
  }
  return true;
}

// The banner's three states each take a pair of the theme's colours, no two alike; with high
// contrast off they are the design's black, highlight and red on the button face.
TEST(HighContrastBanner, EachStateTakesAPairOfTheThemesColours) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "HighContrastHost";
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, "HighContrastHost", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 100,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  CreateArgs args;
  args.parent = host;
  args.id = 1;
  args.width = 327;
  args.height = 30;
  Panel panel;
  panel.Create(args);
  const struct {
    BannerColour colour;
    int text;  // -1: the design's own colour below
    int background;
    COLORREF designText;
  } kCases[] = {
      {BannerColour::Black, COLOR_BTNTEXT, COLOR_BTNFACE, RGB(0, 0, 0)},
      {BannerColour::Highlight, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT, GetSysColor(COLOR_HIGHLIGHT)},
      {BannerColour::Red, COLOR_HOTLIGHT, COLOR_WINDOW, RGB(255, 0, 0)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.colour));
    panel.SetColour(c.colour);
    EXPECT_EQ(panel.TextColour(), c.designText);
    EXPECT_EQ(panel.BackgroundColour(), GetSysColor(COLOR_BTNFACE));
  }
  {
    Theme theme;
    theme.On();
    std::set<std::pair<COLORREF, COLORREF>> pairs;
    for (const auto& c : kCases) {
      SCOPED_TRACE(static_cast<int>(c.colour));
      panel.SetColour(c.colour);
      EXPECT_EQ(panel.TextColour(), GetSysColor(c.text));
      EXPECT_EQ(panel.BackgroundColour(), GetSysColor(c.background));
      EXPECT_NE(panel.TextColour(), panel.BackgroundColour());
      pairs.insert({panel.TextColour(), panel.BackgroundColour()});
    }
    EXPECT_EQ(pairs.size(), std::size(kCases)) << "two states look alike";
  }
  DestroyWindow(host);
}

class HighContrastTest : public test::FormFixture {};

// Switched on while the program runs, before any pass: the banner's "检测网络连接", which was
// black on a face now black, shows in the theme's text colour; the grey hint and the About
// box's navy label take it too. Switched off, all is as designed again.
TEST_F(HighContrastTest, ASwitchWhileRunningRepaintsEveryTextInTheThemesColours) {
  form_->Show();
  HWND banner = GetDlgItem(Form(), ids::Panel2);
  HWND page = GetDlgItem(GetDlgItem(Form(), ids::PageControl1), ids::TabSheet1);
  HWND hint = Item(ids::TabSheet1, ids::Label1);
  TAboutBox about;
  HWND productName = GetDlgItem(about.Handle(), ids::AboutProductName);
  ASSERT_EQ(test::WindowText(banner), "检测网络连接");
  ASSERT_EQ(StaticTextColour(page, hint), RGB(128, 128, 128));
  ASSERT_EQ(StaticTextColour(about.Handle(), productName), RGB(0, 0, 128));

  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  ASSERT_TRUE(WaitFor([&] { return PixelsOf(banner, face) > 0; }));
  Theme theme;
  theme.Colours();
  // The system repaints after its colours change; once that is done, high contrast goes on,
  // so only the window's own answer to the switch can repaint it.
  ASSERT_TRUE(WaitFor([&] { return PixelsOf(banner, face) == 0; }))
      << "the system did not repaint the banner in the new colours";
  ASSERT_EQ(PixelsOf(banner, kThemeText), 0) << "black on black before the switch";
  SetHighContrastQuery(&AnswerOn);
  SendThemeSwitch(Form());
  SendThemeSwitch(about.Handle());
  EXPECT_TRUE(WaitFor([&] { return PixelsOf(banner, kThemeText) > 20; }))
      << "the banner's text is not in the theme's text colour";
  EXPECT_EQ(StaticTextColour(page, hint), kThemeText);
  EXPECT_EQ(StaticTextColour(about.Handle(), productName), kThemeText);

  theme.Off();
  SendThemeSwitch(Form());
  SendThemeSwitch(about.Handle());
  EXPECT_TRUE(WaitFor([&] { return PixelsOf(banner, kThemeText) == 0; }))
      << "the banner kept the theme's colours";
  EXPECT_EQ(StaticTextColour(page, hint), RGB(128, 128, 128));
  EXPECT_EQ(StaticTextColour(about.Handle(), productName), RGB(0, 0, 128));
}

}  // namespace
}  // namespace dorvane
