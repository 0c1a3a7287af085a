// A toolbar of push buttons with captions under 16 x 16 pictures, separators and one button with
// a drop-down arrow.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "controls.h"

namespace dorvane::win {

struct ToolButtonArgs {
  enum Kind { Button, DropDown, Separator };
  Kind kind = Button;
  int command = 0;  // WM_COMMAND identifier; unused for separators
  int image = -1;
  std::string caption;
  int width = 0;  // the button's or separator's width
};

struct ToolBarArgs {
  int buttonWidth = 0;
  int buttonHeight = 0;
  int imageSize = 16;
  int imageCount = 0;
  int bitmapId = 0;  // resource of the executable; the images side by side
  COLORREF maskColour = RGB(255, 0, 255);
  // A drop-down button's arrow part: a press on its rightmost this many pixels drops the menu,
  // whatever width of arrow the system's toolbar draws; 0 leaves it to the toolbar.
  int arrowWidth = 0;
};

class ToolBar {
 public:
  ToolBar() = default;
  ToolBar(const ToolBar&) = delete;
  ToolBar& operator=(const ToolBar&) = delete;
  ~ToolBar();

  void Create(const CreateArgs& args, const ToolBarArgs& bar,
              const std::vector<ToolButtonArgs>& buttons);
  HWND Handle() const { return hwnd_; }
  // The button's place in the toolbar's client area.
  RECT ButtonRect(int command) const;
  // Where a menu dropped from the button opens: its bottom-left corner, in screen coordinates.
  POINT DropDownPoint(int command) const;

 private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  // A press on a drop-down button, moved to where the toolbar's own arrow or button part is,
  // as the press's place within the button says.
  LPARAM PressPoint(LPARAM point) const;
  HWND hwnd_ = nullptr;
  HIMAGELIST images_ = nullptr;
  int arrowWidth_ = 0;
};

}  // namespace dorvane::win
