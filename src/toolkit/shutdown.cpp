#include "shutdown.h"

namespace dorvane {

void SetShutdownBlockReason(HWND window, const wchar_t* reason) {
  // https://learn.microsoft.com/windows/win32/shutdown/shutdown-changes-for-windows-vista
  using Create = BOOL(WINAPI*)(HWND, LPCWSTR);
  using Destroy = BOOL(WINAPI*)(HWND);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32 || !window) return;
  // Looked up, so that the program still starts where they are missing; through a generic
  // function pointer, as a direct cast between unrelated function types warns.
  if (reason) {
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "ShutdownBlockReasonCreate")));
    if (create) create(window, reason);
  } else {
    auto destroy = reinterpret_cast<Destroy>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "ShutdownBlockReasonDestroy")));
    if (destroy) destroy(window);
  }
}

bool PutWaitingBoxFirst(HWND window, const wchar_t* shutdownReason) {
  // A box that waits for an answer disables the window it belongs to, or with the error report
  // of a moment with no active window, every window of the program, the owner included.
  HWND owner = GetWindow(window, GW_OWNER);
  if (IsWindowEnabled(window) && (!owner || IsWindowEnabled(owner))) return false;
  if (shutdownReason) SetShutdownBlockReason(window, shutdownReason);
  HWND box = GetLastActivePopup(window);
  if (box && box != window && IsWindowVisible(box)) SetForegroundWindow(box);
  return true;
}

}  // namespace dorvane
