#include "tray_icon.h"

#include <shellapi.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "../../resources/resource_ids.h"
#include "control_ids.h"
#include "dpi.h"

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
constexpr char kTip[] = "Tarvimo2005   Pellund";
static_assert(sizeof(kTip) <= sizeof(TrayIconRecord{}.szTip));

// The shell may have been handed a handle that a theme or DPI change made stale, so the icon is
// looked up again for every add and refresh rather than kept. The notification area shows small
// icons: the one drawn at the small-icon size of the taskbar's scale, as LoadIconMetric(LIM_SMALL)
// would pick there, rather than the large one shrunk by the shell.
// Each size is loaded once and kept: LR_SHARED would hand back the first size loaded.
HICON ApplicationIcon(int size) {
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
TaskbarIconSize g_size = nullptr;

// The size the notification area shows icons at now.
int CurrentIconSize() { return g_size ? g_size() : TrayIconSize(TaskbarMonitor()); }

}  // namespace

// https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shell_notifyicona
BOOL TrayIcon::Notify(DWORD message) {
  auto* data = reinterpret_cast<NOTIFYICONDATAA*>(&record_);
  return g_notify ? g_notify(message, data) : Shell_NotifyIconA(message, data);
}

bool TrayIcon::ShellHoldsTheIcon() {
  const UINT flags = record_.uFlags;
  record_.uFlags = 0;
  const bool held = Notify(NIM_MODIFY) != FALSE;
  record_.uFlags = flags;
  return held;
}

HMONITOR TaskbarMonitor() {
  // The shell's notification area lives on the primary taskbar, the window of this class; the
  // user may have moved that taskbar to another monitor.
  if (HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr)) {
    return MonitorFromWindow(taskbar, MONITOR_DEFAULTTOPRIMARY);
  }
  return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

int TrayIconSize(HMONITOR monitor) { return SystemMetricAt(SM_CXSMICON, DpiOfMonitor(monitor)); }

bool TrayIcon::Add() {
  record_ = TrayIconRecord{};
  record_.cbSize = sizeof(TrayIconRecord);
  record_.hWnd = window_;
  record_.uID = kIconId;
  record_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record_.uCallbackMessage = ids::kTrayCallbackMessage;
  TakeIcon();
  std::memcpy(record_.szTip, kTip, sizeof(kTip));
  // A repeated add (every showing of the window adds) is refused by the shell and changes
  // nothing. So is an add while the shell is still starting at logon, and no TaskbarCreated
  // follows then: a refusal says which only when the icon is asked for.
  return Notify(NIM_ADD) != FALSE || ShellHoldsTheIcon();
}

void TrayIcon::Put() {
  wanted_ = true;
  if (Add()) {
    KillTimer(window_, kRetryTimer);
    return;
  }
  retriesLeft_ = kTrayRetries;
  SetTimer(window_, kRetryTimer, kTrayRetryMilliseconds, nullptr);
}

void TrayIcon::Retry() {
  if (!wanted_ || Add() || --retriesLeft_ <= 0) KillTimer(window_, kRetryTimer);
}

void TrayIcon::TakeIcon() {
  iconSize_ = CurrentIconSize();
  record_.hIcon = ApplicationIcon(iconSize_);
}

void TrayIcon::Update() {
  TakeIcon();
  Notify(NIM_MODIFY);
}

void TrayIcon::Rescale() {
  if (wanted_ && CurrentIconSize() != iconSize_) Update();
}

void TrayIcon::Remove() {
  KillTimer(window_, kRetryTimer);
  record_.uFlags = 0;
  Notify(NIM_DELETE);
  wanted_ = false;
}

void SetShellNotify(ShellNotify notify) { g_notify = notify; }

void SetTaskbarIconSize(TaskbarIconSize size) { g_size = size; }

}  // namespace dorvane
