// The status banner: its text drawn in the status colour, read back from the screen.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "client_pixels.h"
#include "control_host.h"
#include "controls.h"
#include "panel.h"
#include "test_support.h"

namespace dorvane {
namespace {

using test::ClientPixels;

// How many pixels are within a small distance of `rgb` (a COLORREF, 0x00BBGGRR).
int PixelsNear(const std::vector<COLORREF>& pixels, COLORREF rgb) {
  int n = 0;
  for (COLORREF p : pixels) {
    const int dr = static_cast<int>((p >> 16) & 0xFF) - GetRValue(rgb);
    const int dg = static_cast<int>((p >> 8) & 0xFF) - GetGValue(rgb);
    const int db = static_cast<int>(p & 0xFF) - GetBValue(rgb);
    if (dr * dr + dg * dg + db * db <= 40 * 40) ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------------------------
// Panel

// The banner's highlight colour is the system's at the time of painting, so a change of the
// system colours while the program runs shows at once.
TEST(PanelTest, HighlightFollowsTheSystemColoursAsTheyChange) {
  Host host;
  HFONT font = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  CreateArgs args = host.At(1, 0, 0, 327, 30);
  args.font = font;
  args.text = "网络通路";
  Panel panel;
  panel.Create(args);
  panel.SetColour(BannerColour::Highlight);
  UpdateWindow(panel.Handle());
  test::Pump(20);

  INT element = COLOR_HIGHLIGHT;
  const COLORREF original = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF changed =
      original == RGB(0x10, 0xA0, 0x30) ? RGB(0xA0, 0x10, 0x30) : RGB(0x10, 0xA0, 0x30);
  ASSERT_GT(PixelsNear(ClientPixels(panel.Handle()), original), 0)
      << "the text is not in the highlight colour";
  ASSERT_TRUE(SetSysColors(1, &element, &changed));
  int shown = 0;
  const DWORD start = GetTickCount();
  while ((shown = PixelsNear(ClientPixels(panel.Handle()), changed)) == 0 &&
         GetTickCount() - start < 2000) {
    test::Pump(20);
  }
  SetSysColors(1, &element, &original);
  EXPECT_GT(shown, 0) << "the banner kept the highlight colour it had when it was set";
  EXPECT_EQ(panel.TextColour(), original);
  DestroyWindow(panel.Handle());
  DeleteObject(font);
}

// The status banner draws its text in the colour of the status: red when the network is down,
// the system's highlight colour when it is up, black before the first pass.
TEST(PanelTest, TheBannerDrawsItsTextInTheStatusColour) {
  Host host;
  Panel panel;
  panel.Create(host.At(1, 10, 10, 327, 30));
  panel.SetText("网络连接中断");
  const struct {
    BannerColour colour;
    COLORREF rgb;
    const char* name;
  } kCases[] = {
      {BannerColour::Red, RGB(255, 0, 0), "red"},
      {BannerColour::Highlight, GetSysColor(COLOR_HIGHLIGHT), "highlight"},
      {BannerColour::Black, RGB(0, 0, 0), "black"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    panel.SetColour(c.colour);
    UpdateWindow(panel.Handle());
    const auto pixels = ClientPixels(panel.Handle());
    EXPECT_GT(PixelsNear(pixels, c.rgb), 20) << "the text is not drawn in the colour";
    for (const auto& other : kCases) {
      if (other.rgb != c.rgb) {
        EXPECT_EQ(PixelsNear(pixels, other.rgb), 0) << other.name;
      }
    }
  }
}

}  // namespace
}  // namespace dorvane
