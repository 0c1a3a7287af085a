// The busy cursor: the program's own picture, at the display's scale, and the default after it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../../resources/resource_ids.h"
#include "cursor.h"
#include "dpi.h"
#include "test_support.h"

namespace dorvane {
namespace {

// The busy cursor is the program's own hourglass (the 32 x 32 resource, checked with the
// resources), never the system's wait cursor; it shows at once, windows asking during a pass
// get it too, and the default comes back afterwards.
TEST(Win32ScreenCursor, BusyCursorIsTheProgramsOwnAndTheDefaultComesBack) {
  Win32ScreenCursor& cursor = ScreenCursorInstance();
  const HCURSOR own = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_SQLWAIT));
  const HCURSOR systemWait = LoadCursorW(nullptr, IDC_WAIT);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(own, systemWait);
  // Over no window of this thread, the default is the arrow.
  SetCursorPos(0, 0);
  ASSERT_EQ(GetWindowThreadProcessId(WindowFromPoint(POINT{0, 0}), nullptr) == GetCurrentThreadId(),
            false);

  SetCursor(arrow);
  cursor.Set(ScreenCursor::State::Busy);
  EXPECT_EQ(GetCursor(), own) << "not the program's own busy cursor";
  SetCursor(arrow);
  EXPECT_TRUE(cursor.ApplyToWindow());
  EXPECT_EQ(GetCursor(), own) << "a window asking during the pass got another cursor";

  cursor.Set(ScreenCursor::State::Idle);
  EXPECT_EQ(GetCursor(), arrow) << "the default did not come back";
  SetCursor(own);
  EXPECT_FALSE(cursor.ApplyToWindow());
  EXPECT_EQ(GetCursor(), own) << "a window's own cursor was overridden after the pass";
}

// On a scaled display the busy cursor is the picture drawn for the size the system shows
// cursors at (48 pixels at 150 %, 64 at 200 %), not the 96-dpi one stretched.
DISPLAY_SCALE_TEST(Win32ScreenCursor, BusyCursorAtTheDisplayScale) {
  const int dpi = SystemDpi();
  if (const int expected = test::ExpectedSystemDpi()) {
    ASSERT_EQ(dpi, expected) << "the run's display scale did not take";
  }
  // The size the system shows its own cursors at on this scale. Where the scale is a whole
  // multiple of 50 %, that is the 96-dpi size times the scale.
  const int size = SystemMetricAt(SM_CXCURSOR, dpi);
  if (dpi % 48 == 0) {
    EXPECT_EQ(size, Scale(32, dpi));
  }
  Win32ScreenCursor& cursor = ScreenCursorInstance();
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  cursor.Set(ScreenCursor::State::Busy);
  const HCURSOR shown = GetCursor();
  cursor.Set(ScreenCursor::State::Idle);
  ASSERT_NE(shown, arrow) << "the busy cursor did not show";

  auto maskBits = [](HCURSOR c, int& width, int& height) {
    ICONINFO info{};
    if (!GetIconInfo(c, &info)) return std::string();
    BITMAP mask{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    width = mask.bmWidth;
    height = mask.bmHeight;
    std::string bits(static_cast<size_t>(mask.bmWidthBytes) * mask.bmHeight, '\0');
    GetBitmapBits(info.hbmMask, static_cast<LONG>(bits.size()), bits.data());
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return bits;
  };
  int width = 0, height = 0;
  const std::string shownBits = maskBits(shown, width, height);
  EXPECT_EQ(width, size);
  EXPECT_EQ(height, 2 * size) << "monochrome: AND and XOR halves in one bitmap";
  auto drawn = static_cast<HCURSOR>(LoadImageA(
      GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_SQLWAIT), IMAGE_CURSOR, size, size, 0));
  ASSERT_NE(drawn, nullptr);
  int drawnWidth = 0, drawnHeight = 0;
  // Compared whole: a dump of two masks says nothing a reader could use.
  EXPECT_TRUE(shownBits == maskBits(drawn, drawnWidth, drawnHeight))
      << "not the picture drawn for " << size << " pixels";
  DestroyCursor(drawn);
}

}  // namespace
}  // namespace dorvane
