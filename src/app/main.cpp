#include <windows.h>

// Placeholder entry until the window lands: starts and exits cleanly.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
