// Display scale. Every size of the layout is written in pixels at 96 dots per inch and goes
// through Scale() with the dpi of the window it belongs to, so 96 dpi gives exactly the written
// pixels. The calls that know a window's or a monitor's own dpi came with Windows 8.1 and 10;
// they are looked up at run time, so the program still starts on Windows 7.
#pragma once

#include <windows.h>

namespace dorvane {

inline constexpr int kDesignDpi = 96;

// A 96-dpi value at `dpi`, rounded to the nearest pixel.
inline int Scale(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }

// Marks the process per-monitor aware (version 2 where the system has it, then version 1), or
// system aware on systems older than Windows 10. The manifest says the same; this covers a start
// that skipped the manifest's settings.
void DeclareDpiAwareness();

// The dpi the system lays out at (the primary monitor's at log-on).
int SystemDpi();
// The dpi `hwnd` is shown at: its monitor's under per-monitor awareness, else the system's.
// Where the window cannot be asked (Windows 8.1, and 10 before version 1607), its monitor is.
int DpiOfWindow(HWND hwnd);
// The dpi of `monitor` at the scale the user chose for it; the system's before Windows 8.1,
// which knows only one.
int DpiOfMonitor(HMONITOR monitor);
// Called from a top-level window's WM_NCCREATE: its frame (caption, borders, system menu)
// follows its monitor's scale as its client area does. Only Windows 10 1607 under the
// manifest's per-monitor setting, which means version 1 there, needs the call; later versions
// do it for version 2 by themselves, and older ones scale no frame at all.
void ScaleFrameWithMonitor(HWND hwnd);
// Gives a window of 96-dpi client size `width` x `height` that size at `dpi`, where it is.
void SizeClientAt(HWND hwnd, int width, int height, int dpi);
// A system metric (SM_CXSMICON, ...) as it is at `dpi`.
int SystemMetricAt(int index, int dpi);
// The window rectangle around `client` for a window of these styles at `dpi`.
RECT FrameAround(RECT client, DWORD style, DWORD exStyle, int dpi);
// The system's message font (the one of its message boxes) as it is at `dpi`. Before Windows 10
// only the system dpi's is known: false, and the caller asks SPI_GETNONCLIENTMETRICS.
bool MessageFontAt(int dpi, LOGFONTW& font);
// Widens a one-line text control (a label) whose scaled width came out short of its text in its
// own font, keeping its left edge: each size rounds on its own, and a text 48 pixels wide at
// 96 dpi can need a pixel more than 48 scaled. Nothing changes for a text that fits.
void WidenToFitText(HWND control);

}  // namespace dorvane
