// The notification-area icon: one process-wide ANSI NOTIFYICONDATA record used for every call.
#pragma once

#include <windows.h>
#include <shellapi.h>

namespace dorvane {

// Adds the icon for `window`; true when the shell holds it afterwards (a repeated add is refused
// by the shell and changes nothing, and the icon is there all the same).
bool AddTrayIcon(HWND window);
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

// The shell call every add, refresh and removal goes through: Shell_NotifyIconA, unless
// replaced (nullptr puts it back). A shell that refuses an add, as a busy one does at logon, is
// tested through this.
using ShellNotify = BOOL (*)(DWORD message, NOTIFYICONDATAA* data);
void SetShellNotify(ShellNotify notify);

// While the icon is wanted but the shell did not take it, the window tries again this often, at
// most this many times.
inline constexpr UINT kTrayRetryMilliseconds = 2000;
inline constexpr int kTrayRetries = 30;

}  // namespace dorvane
