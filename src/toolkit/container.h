// What a window that holds controls does for them with their notifications.
#pragma once

#include <windows.h>

namespace dorvane {

// A container that hosts controls (the main window, a page, a group box) gets the WM_COMMAND
// and WM_NOTIFY messages of its children. Controls that handle their own notifications (the
// spin field's change, the page control's tab change) get them sent back as these messages
// first; a non-zero answer means the control took it.
inline constexpr UINT kReflectedCommand = WM_APP + 0x3A0;
inline constexpr UINT kReflectedNotify = WM_APP + 0x3A1;
// Offers a container's WM_COMMAND or WM_NOTIFY to the control it came from. True when the
// control handled it; `result` is then the answer to give.
bool ReflectToControl(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

}  // namespace dorvane
