#include "hwnd.h"

#include <algorithm>

#include "seams.h"
#include "system_error.h"
#include "text.h"

namespace dorvane {

HWND CreateChild(const wchar_t* className, const CreateArgs& args, DWORD style, DWORD exStyle) {
  HWND hwnd = CreateWindowExW(exStyle | args.exStyle, className, Wide(args.text).c_str(),
                              WS_CHILD | WS_VISIBLE | style | args.style, args.x, args.y,
                              args.width, args.height, args.parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) throw ErrorOfCode(GetLastError());
  if (args.font) HwndSetFont(hwnd, args.font);
  return hwnd;
}

std::wstring HwndGetWideText(HWND hwnd) {
  // https://learn.microsoft.com/windows/win32/winmsg/wm-gettextlength
  const auto length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const auto got =
      SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::min(static_cast<size_t>(got), static_cast<size_t>(length)));
  return text;
}

std::string HwndGetText(HWND hwnd) { return Cp936(HwndGetWideText(hwnd)); }

void HwndSetText(HWND hwnd, const std::string& text) {
  // https://learn.microsoft.com/windows/win32/winmsg/wm-settext
  SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void HwndSetFont(HWND hwnd, HFONT font) {
  // https://learn.microsoft.com/windows/win32/winmsg/wm-setfont
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

RECT HwndRectInParent(HWND hwnd) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

}  // namespace dorvane
