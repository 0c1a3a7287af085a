// The program's boxes as the driver sees them: caption, message, icon, buttons.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace dorvane::e2e {

// One top-level box of the program: a message box, the plain warning dialog, the save dialog.
struct Box {
  HWND hwnd = nullptr;
  std::wstring className;
  std::wstring caption;
  std::wstring text;  // the message: the static with id 0xFFFF, else the longest static text
  bool hasIcon = false;
  struct Button {
    int id;
    std::wstring text;
  };
  std::vector<Button> buttons;

  bool HasButton(int id) const;
};
Box DescribeBox(HWND hwnd);

}  // namespace dorvane::e2e
