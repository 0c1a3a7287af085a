#include "tray_icon.h"

#include <shellapi.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "../../resources/resource_ids.h"
#include "dpi.h"
#include "tray_icon_record.h"

namespace dorvane {
namespace {

static_assert(sizeof(TrayIconRecord) == NOTIFYICONDATAA_V1_SIZE,
              "the record must be exactly the shell's first layout");
static_assert(offsetof(TrayIconRecord, szTip) == offsetof(NOTIFYICONDATAA, szTip));
static_assert(offsetof(TrayIconRecord, hIcon) == offsetof(NOTIFYICONDATAA, hIcon));
#if defined(__i386__)
static_assert(sizeof(TrayIconRecord) == 88, "the 32-bit product hands the shell 88 bytes");
#endif

constexpr UINT kIconId = 1;
constexpr UINT kCallbackMessage = WM_USER + 1;  // 0x0401, handled by the main window
constexpr char kTip[] = "Tarvimo2005   Pellund";
static_assert(sizeof(kTip) <= sizeof(TrayIconRecord{}.szTip));

TrayIconRecord g_record{};

// The shell may have been handed a handle that a theme or DPI change made stale, so the icon is
// looked up again for every add and refresh rather than kept. The notification area shows small
// icons: the one drawn at the small-icon size of the taskbar's scale, as LoadIconMetric(LIM_SMALL)
// would pick there, rather than the large one shrunk by the shell.
// Each size is loaded once and kept: LR_SHARED would hand back the first size loaded.
HICON ApplicationIcon() {
  const int size = TrayIconSize(TaskbarMonitor());
  static std::vector<std::pair<int, HICON>> loaded;
  for (const auto& icon : loaded) {
    if (icon.first == size) return icon.second;
  }
  HINSTANCE module = GetModuleHandleW(nullptr);
  auto icon = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(IDI_APPLICATION_ICON), IMAGE_ICON, size, size, 0));
  if (!icon) return LoadIconW(module, MAKEINTRESOURCEW(IDI_APPLICATION_ICON));
  loaded.emplace_back(size, icon);
  return icon;
}

ShellNotify g_notify = nullptr;

// https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shell_notifyicona
BOOL Notify(DWORD message) {
  auto* data = reinterpret_cast<NOTIFYICONDATAA*>(&g_record);
  return g_notify ? g_notify(message, data) : Shell_NotifyIconA(message, data);
}

// Whether the shell holds the icon: a modification that changes nothing succeeds only then.
bool ShellHoldsTheIcon() {
  const UINT flags = g_record.uFlags;
  g_record.uFlags = 0;
  const bool held = Notify(NIM_MODIFY) != FALSE;
  g_record.uFlags = flags;
  return held;
}

}  // namespace

const TrayIconRecord& TrayIconData() { return g_record; }

HMONITOR TaskbarMonitor() {
  // The shell's notification area lives on the primary taskbar, the window of this class; the
  // user may have moved that taskbar to another monitor.
  if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) {
    return MonitorFromWindow(taskbar, MONITOR_DEFAULTTOPRIMARY);
  }
  return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

int TrayIconSize(HMONITOR monitor) { return SystemMetricAt(SM_CXSMICON, DpiOfMonitor(monitor)); }

bool AddTrayIcon(HWND window) {
  g_record = TrayIconRecord{};
  g_record.cbSize = sizeof(TrayIconRecord);
  g_record.hWnd = window;
  g_record.uID = kIconId;
  g_record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  g_record.uCallbackMessage = kCallbackMessage;
  g_record.hIcon = ApplicationIcon();
  std::memcpy(g_record.szTip, kTip, sizeof(kTip));
  // A repeated add (every showing of the window adds) is refused by the shell and changes
  // nothing. So is an add while the shell is still starting at logon, and no TaskbarCreated
  // follows then: a refusal says which only when the icon is asked for.
  return Notify(NIM_ADD) != FALSE || ShellHoldsTheIcon();
}

void UpdateTrayIcon() {
  g_record.hIcon = ApplicationIcon();
  Notify(NIM_MODIFY);
}

void RemoveTrayIcon() {
  g_record.uFlags = 0;
  Notify(NIM_DELETE);
}

void SetShellNotify(ShellNotify notify) { g_notify = notify; }

}  // namespace dorvane
