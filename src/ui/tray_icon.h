// The notification-area icon: one process-wide ANSI NOTIFYICONDATA record used for every call.
#pragma once

#include <windows.h>

namespace dorvane {

// Adds the icon for `window` (the shell refuses a repeated add; its answer is not looked at).
void AddTrayIcon(HWND window);
// Puts the application icon's current handle into the record and refreshes the icon.
void UpdateTrayIcon();
// The display scale the icon is drawn for from the next add or refresh on; until it is set,
// the system's.
void SetTrayIconDpi(int dpi);
// Clears the flags and removes the icon.
void RemoveTrayIcon();

}  // namespace dorvane
