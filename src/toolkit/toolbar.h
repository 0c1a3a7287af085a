// A toolbar of push buttons with captions under their pictures, separators and one button with
// a drop-down arrow. Its sizes are given at 96 dpi and laid out at the window's dpi, with the
// pictures drawn for that scale.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "controls.h"

namespace dorvane {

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
  // The same images drawn at the sizes of larger display scales: {size, bitmap resource}, in
  // growing size. The layout takes the largest that is no larger than imageSize scaled.
  std::vector<std::pair<int, int>> largerImages;
};

class ToolBar {
 public:
  ToolBar() = default;
  ToolBar(const ToolBar&) = delete;
  ToolBar& operator=(const ToolBar&) = delete;
  ~ToolBar();

  // `args` and the sizes in `bar` and `buttons` are at 96 dpi; the toolbar is laid out at `dpi`.
  void Create(const CreateArgs& args, const ToolBarArgs& bar,
              const std::vector<ToolButtonArgs>& buttons, int dpi);
  // Lays the buttons and pictures out again at `dpi`. Set the new font first: the buttons'
  // height follows from it.
  void ScaleTo(int dpi);
  HWND Handle() const { return hwnd_; }
  // The picture size used at the current dpi.
  int ImageSize() const { return imageSize_; }
  // The button's place in the toolbar's client area.
  RECT ButtonRect(int command) const;
  // Where a menu dropped from the button opens: its bottom-left corner, in screen coordinates.
  POINT DropDownPoint(int command) const;

 private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, DWORD_PTR);
  // A press on a drop-down button, moved to where the toolbar's own arrow or button part is,
  // as the press's place within the button says.
  LPARAM PressPoint(LPARAM point) const;
  // The image list of picture size `size`, made on first use and kept.
  HIMAGELIST ImagesOfSize(int size);

  HWND hwnd_ = nullptr;
  ToolBarArgs bar_;
  std::vector<ToolButtonArgs> buttons_;
  std::vector<std::pair<int, HIMAGELIST>> images_;  // by picture size
  int imageSize_ = 0;
  int arrowWidth_ = 0;
};

}  // namespace dorvane
