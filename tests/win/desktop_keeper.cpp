// Keeps a test run's Wine desktop for the whole run. Wine's server closes a desktop one second
// after the last program on it is gone, and a program that starts while the desktop's process
// is on its way out finds no desktop: its first window fails ("class does not exist"), and the
// desktop process the next program starts again inherits that test's output pipes. One hidden
// window here keeps a user on the desktop between programs; the run's end stops the server, and
// this program with it.
// Prints "ready" once its window is on the desktop.
#include <windows.h>

#include <cstdio>

int main() {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!window) return 1;
  std::puts("ready");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
