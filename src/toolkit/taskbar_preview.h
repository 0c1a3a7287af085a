// The picture the taskbar's thumbnail, Peek and the Alt+Tab card show for the program. The
// taskbar button belongs to the application's hidden owner window, which draws nothing, so the
// desktop window manager is told to ask that window for a picture and is given the main
// window's. dwmapi is looked up at run time: without composition there is no such picture.
// https://learn.microsoft.com/windows/win32/dwm/thumbnail-ovw (iconic thumbnails)
#pragma once

#include <windows.h>

namespace dorvane {

// Tells the window manager to ask `owner` for its thumbnail and live preview.
void EnableTaskbarPreview(HWND owner);
// The window manager asked `owner` for a picture (WM_DWMSENDICONICTHUMBNAIL with its largest
// size, or WM_DWMSENDICONICLIVEPREVIEWBITMAP): it gets one of `shown`. True when `msg` was one
// of the two.
bool AnswerTaskbarPreview(HWND owner, HWND shown, UINT msg, LPARAM lParam);
// What `shown` looks like changed: the window manager asks again when it next needs a picture.
void InvalidateTaskbarPreview(HWND owner);
// A picture of `window` with its frame, scaled down to fit `maxWidth` x `maxHeight` and kept in
// its proportions (never enlarged): a 32-bit top-down DIB section, opaque, as the window
// manager takes it. Null when it cannot be made. The caller deletes it.
HBITMAP WindowPicture(HWND window, int maxWidth, int maxHeight);

}  // namespace dorvane
