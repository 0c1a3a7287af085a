// The status banner: centred text on one line inside a 1-pixel raised bevel, in its own font
// and the colours of its status.
#pragma once

#include <windows.h>

#include <string>

#include "hwnd.h"
#include "seams.h"
#include "window.h"

namespace dorvane {

// Its text is readable from outside with WM_GETTEXT like any other window, and is its name for
// screen readers, which hear of every change of it.
class Panel : public Banner, public Window {
 public:
  void Create(const CreateArgs& args);
  std::string Text() const;
  void SetText(const std::string& text) override;
  void SetColour(BannerColour colour) override;
  // The colours it paints with now: the status's, or in high contrast the theme's.
  COLORREF TextColour() const;
  COLORREF BackgroundColour() const;

 private:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint();

  HFONT font_ = nullptr;
  BannerColour colour_ = BannerColour::Black;
};

}  // namespace dorvane
