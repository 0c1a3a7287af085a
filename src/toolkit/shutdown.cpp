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

HRESULT RegisterRestartAfterUpdate() {
  // https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-registerapplicationrestart
  // Looked up, so that the program still starts on systems without it. kernel32 is in every
  // process from its start: nothing is loaded, least of all a DLL from the program's folder.
  using Register = HRESULT(WINAPI*)(PCWSTR, DWORD);
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto reg = kernel32 ? reinterpret_cast<Register>(reinterpret_cast<void (*)()>(
                            GetProcAddress(kernel32, "RegisterApplicationRestart")))
                      : nullptr;
  if (!reg) return E_NOTIMPL;
  // A restart after a crash or a hang would bring the program back into what made it fail, with
  // no one asking for it; after an update the user had it running and expects it back.
  return reg(L"", RESTART_NO_CRASH | RESTART_NO_HANG);
}

}  // namespace dorvane
