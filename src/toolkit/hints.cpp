#include "hints.h"

#include <commctrl.h>

#include "controls.h"
#include "system_error.h"

// https://learn.microsoft.com/windows/win32/controls/tooltip-control-reference

namespace dorvane {

void Hints::Create(HWND owner, UINT showMs, UINT hideMs) {
  tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                         WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
  if (!tip_) throw AppError(SystemErrorText(GetLastError()));
  SendMessageA(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(showMs, 0));
  SendMessageA(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(hideMs, 0));
  // Moving straight from one hinted control to the next shows the next hint at once.
  SendMessageA(tip_, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(0, 0));
}

void Hints::Add(HWND control, const std::string& text) {
  HWND parent = GetParent(control);
  // The control's own tool serves it while it takes the mouse. A disabled control gets no
  // mouse messages (they go to its parent), and neither does a label, so a second tool over
  // its rectangle on the parent serves those cases.
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = parent;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<char*>(text.c_str());
  SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));

  tool.uFlags = TTF_SUBCLASS;
  tool.uId = nextRectId_++;
  tool.rect = HwndRectInParent(control);
  SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  areas_.emplace_back(control, tool.uId);
}

void Hints::FollowControls() {
  // The rectangle tools were given the control's place when they were made; nothing moves them
  // with the control.
  for (const auto& [control, id] : areas_) {
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = GetParent(control);
    tool.uId = id;
    tool.rect = HwndRectInParent(control);
    SendMessageA(tip_, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

}  // namespace dorvane
