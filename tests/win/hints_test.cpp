// The hints of the settings page after the window moved to a monitor of another scale. A label
// and a disabled button get no mouse messages of their own (they go to the page), so their
// hints are areas of the page: the pointer at a control's place must find its area there.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "controls.h"
#include "dpi.h"
#include "form_fixture.h"

namespace dorvane {
namespace {

struct TipSearch {
  HWND owner;
  HWND tip;
};

BOOL CALLBACK FindTip(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<TipSearch*>(lp);
  if (test::ClassName(hwnd) == TOOLTIPS_CLASSA && GetWindow(hwnd, GW_OWNER) == search->owner) {
    search->tip = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The main window's tooltip control.
HWND HintsOf(HWND form) {
  TipSearch search{form, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &FindTip, reinterpret_cast<LPARAM>(&search));
  return search.tip;
}

class HintsAfterAScaleChange : public test::FormFixture {};

TEST_F(HintsAfterAScaleChange, ThePointerOnEachHintedControlFindsItsHintAtEveryScale) {
  HWND tip = HintsOf(Form());
  ASSERT_NE(tip, nullptr);
  HWND page = Settings();
  HWND apply = GetDlgItem(page, ids::Button1);
  ASSERT_FALSE(IsWindowEnabled(apply)) << "Apply starts disabled, with no mouse of its own";
  const int system = SystemDpi();
  static const struct {
    int id;
    const char* name;
  } hinted[] = {{ids::Label2, "检测间隔"}, {ids::Label3, "秒(10 - 600)"}, {ids::Button1, "应用"}};
  for (int dpi : {120, 144, 168, 192, 96, system}) {
    test::SendDpiChanged(Form(), dpi, TForm1::kClientWidth, TForm1::kClientHeight);
    for (const auto& control : hinted) {
      SCOPED_TRACE(std::string(control.name) + " at " + std::to_string(dpi) + " dpi");
      const RECT place = HwndRectInParent(GetDlgItem(page, control.id));
      // What the tooltip asks when the page reports the pointer there.
      TTHITTESTINFOA hit{};
      hit.hwnd = page;
      hit.pt = POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
      hit.ti.cbSize = TTTOOLINFOA_V2_SIZE;
      ASSERT_TRUE(SendMessageA(tip, TTM_HITTESTA, 0, reinterpret_cast<LPARAM>(&hit)))
          << "no hint at the control's centre (" << hit.pt.x << ", " << hit.pt.y << ")";
      EXPECT_TRUE(EqualRect(&hit.ti.rect, &place))
          << "the hint area found is " << hit.ti.rect.left << ", " << hit.ti.rect.top << ", "
          << hit.ti.rect.right << ", " << hit.ti.rect.bottom << "; the control is at " << place.left
          << ", " << place.top << ", " << place.right << ", " << place.bottom;
    }
  }
}

}  // namespace
}  // namespace dorvane
