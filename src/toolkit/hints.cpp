#include "hints.h"

#include <commctrl.h>

#include "controls.h"
#include "system_error.h"
#include "text.h"

// https://learn.microsoft.com/windows/win32/controls/tooltip-control-reference

namespace dorvane {

void Hints::Create(HWND owner, UINT showMs, UINT hideMs) {
  tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                         WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
  if (!tip_) throw ErrorOfCode(GetLastError());
  SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(showMs, 0));
  SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(hideMs, 0));
  // Moving straight from one hinted control to the next shows the next hint at once.
  SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(0, 0));
}

void Hints::Add(HWND control, const std::string& text) {
  HWND parent = GetParent(control);
  // The control's own tool serves it while it takes the mouse. A disabled control gets no
  // mouse messages (they go to its parent), and neither does a label, so a second tool over
  // its rectangle on the parent serves those cases.
  std::wstring wide = Wide(text);
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = parent;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = wide.data();
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));

  tool.uFlags = TTF_SUBCLASS;
  tool.uId = nextRectId_++;
  tool.rect = HwndRectInParent(control);
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  areas_.emplace_back(control, tool.uId);
}

void Hints::FollowControls() {
  // The rectangle tools were given the control's place when they were made; nothing moves them
  // with the control.
  for (const auto& [control, id] : areas_) {
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = GetParent(control);
    tool.uId = id;
    tool.rect = HwndRectInParent(control);
    SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

}  // namespace dorvane
