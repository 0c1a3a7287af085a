// The notification-area icon's record as the shell's first (Windows 95) layout lays it out.
// TrayIcon holds it; it is declared here so the record can be checked byte by byte.
#pragma once

#include <windows.h>

namespace dorvane {

// The fields of NOTIFYICONDATAA up to the end of its 64-byte tip, nothing after. The shell reads
// only cbSize bytes, so the short record is the whole conversation with it.
struct TrayIconRecord {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[64];
};

}  // namespace dorvane
