// The notification-area icon: one ANSI NOTIFYICONDATA record used for every call.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "tray_icon_record.h"

namespace dorvane {

// The main window's icon in the notification area. It holds the record the shell is handed and
// whether the icon is wanted; the window hears the icon's mouse presses as
// ids::kTrayCallbackMessage and the icon's retries as WM_TIMER with kRetryTimer.
class TrayIcon {
 public:
  // The main window's own timer that asks the shell again.
  static constexpr UINT_PTR kRetryTimer = 1;

  // The window the icon belongs to; set before the icon is first put.
  void SetWindow(HWND window) { window_ = window; }
  // The icon is wanted: it is added, and asked for again on the timer while the shell refuses
  // it. At logon the shell may refuse the add while it is still busy starting, and no
  // TaskbarCreated follows; without the icon a hidden window could not come back.
  void Put();
  // The retry timer fired: the shell is asked again until it holds the icon or has had its
  // tries.
  void Retry();
  // The icon is not wanted: the flags are cleared and it is removed.
  void Remove();
  // Puts the application icon's current handle into the record and refreshes the icon.
  void Update();
  // The taskbar's scale may have changed: when the notification area now shows icons of another
  // size, the icon is made again at that size. Nothing happens while it is not wanted.
  void Rescale();
  // The icon is wanted (it may still wait for the shell).
  bool Wanted() const { return wanted_; }
  // The record every add, refresh and removal hands to the shell.
  const TrayIconRecord& Record() const { return record_; }

 private:
  // Adds the icon; true when the shell holds it afterwards (a repeated add is refused by the
  // shell and changes nothing, and the icon is there all the same).
  bool Add();
  BOOL Notify(DWORD message);
  // Whether the shell holds the icon: a modification that changes nothing succeeds only then.
  bool ShellHoldsTheIcon();

  // Takes the application icon at the taskbar's size into the record.
  void TakeIcon();

  HWND window_ = nullptr;
  TrayIconRecord record_{};
  int iconSize_ = 0;  // the size the record's icon was taken at
  bool wanted_ = false;
  int retriesLeft_ = 0;
};

// The monitor whose taskbar holds the notification area: the shell's taskbar's, or the primary
// monitor when there is no shell's taskbar to ask.
HMONITOR TaskbarMonitor();
// The size of the icons the notification area shows on `monitor`'s taskbar: the small-icon size
// at that monitor's scale, whichever monitor the main window is on.
int TrayIconSize(HMONITOR monitor);

// Where the icon's size comes from: TrayIconSize(TaskbarMonitor()), unless replaced (nullptr puts
// it back). Wine has one scale for every monitor and never changes it while a program runs, so a
// change of the taskbar's scale is tested through this.
using TaskbarIconSize = int (*)();
void SetTaskbarIconSize(TaskbarIconSize size);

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
