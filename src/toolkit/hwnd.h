// A child window made from its place, text and font, and a window's text, font and place read
// and set through its messages.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane {

struct CreateArgs {
  HWND parent = nullptr;
  int id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string text;
  DWORD style = 0;    // added to the wrapper's own styles
  DWORD exStyle = 0;  // added to the wrapper's own extended styles
  HFONT font = nullptr;
};

// Creates a visible child window from `args` with the given class and base styles. Raises
// AppError with the system's reason when the control cannot be made.
HWND CreateChild(const wchar_t* className, const CreateArgs& args, DWORD style, DWORD exStyle);

// A window's text in code page 936 (see text.h), and as Windows holds it.
std::string HwndGetText(HWND hwnd);
std::wstring HwndGetWideText(HWND hwnd);
void HwndSetText(HWND hwnd, const std::string& text);
void HwndSetFont(HWND hwnd, HFONT font);
// The window's place and size in its parent's client coordinates.
RECT HwndRectInParent(HWND hwnd);

}  // namespace dorvane
