// The notification-area icon: one process-wide ANSI NOTIFYICONDATA record used for every call.
#pragma once

#include <windows.h>

namespace dorvane {

// Adds the icon for `window` (the shell refuses a repeated add; its answer is not looked at).
void AddTrayIcon(HWND window);
// Puts the application icon's current handle into the record and refreshes the icon.
void UpdateTrayIcon();
// The monitor whose taskbar holds the notification area: the shell's taskbar's, or the primary
// monitor when there is no shell's taskbar to ask.
HMONITOR TaskbarMonitor();
// The size of the icons the notification area shows on `monitor`'s taskbar: the small-icon size
// at that monitor's scale, whichever monitor the main window is on.
int TrayIconSize(HMONITOR monitor);
// Clears the flags and removes the icon.
void RemoveTrayIcon();

}  // namespace dorvane
