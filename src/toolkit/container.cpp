/*
 * Sends a notification back to the control it names, parameters unchanged, and leaves what the
 * control declines to the caller.
 */
#include "container.h"

namespace dorvane {

bool ReflectToControl(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  HWND control = nullptr;
  UINT reflected = 0;
  // Menu and accelerator commands carry a zero lParam, so they are never reflected.
  if (msg == WM_COMMAND && lParam) {
    control = reinterpret_cast<HWND>(lParam);
    reflected = kReflectedCommand;
  } else if (msg == WM_NOTIFY && lParam) {
    control = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    reflected = kReflectedNotify;
  }
  if (!control || !IsWindow(control)) return false;
  if (!SendMessageW(control, reflected, wParam, lParam)) return false;
  result = 0;
  return true;
}

}  // namespace dorvane
