// The least a GUI program can be: one window and a message loop. The benchmarks set it beside
// Dorvane.exe as the baseline of idle CPU under the same Wine, and its stripped i686 build as
// the baseline of the executable's size.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  HWND window = CreateWindowExA(0, "STATIC", "idle", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 335, 460, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, show);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
