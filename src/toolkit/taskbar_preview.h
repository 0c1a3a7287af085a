// The picture the taskbar's thumbnail and the Alt+Tab card show for the program. The taskbar
// button belongs to the application's hidden owner window, which draws nothing, so the desktop
// window manager is told to ask that window for a picture and is given the main window's.
// dwmapi is looked up at run time: without composition there is no such picture.
// https://learn.microsoft.com/windows/win32/dwm/thumbnail-ovw (iconic thumbnails)
//
// Peek, the full-size preview when the pointer rests on the thumbnail, is turned off. Its
// picture is drawn over the button's own window, and may be no larger than that window's client
// area; the owner is a popup of no size at the centre of the screen, so no picture of the main
// window could be shown there. Giving the owner the main window's place and size, invisibly,
// and keeping it there through every move, hide and scale change, would be a second window to
// keep in step for a preview the main window shows anyway when it is on the screen.
#pragma once

#include <windows.h>

namespace dorvane {

// Tells the window manager to ask `owner` for its thumbnail, and to show no Peek preview of it.
// The window manager forgets these when composition is turned off (Windows 7 and Vista), so
// they are given again when it comes back on (WM_DWMCOMPOSITIONCHANGED).
void EnableTaskbarPreview(HWND owner);
// The window manager asked `owner` for a thumbnail (WM_DWMSENDICONICTHUMBNAIL with its largest
// size): it gets one of `shown`. Composition came back on: the attributes are given again. True
// when `msg` was one of the two.
bool AnswerTaskbarPreview(HWND owner, HWND shown, UINT msg, LPARAM lParam);
// What `shown` looks like changed: the window manager asks again when it next needs a picture.
void InvalidateTaskbarPreview(HWND owner);
// A picture of `window` with its frame, scaled down to fit `maxWidth` x `maxHeight` and kept in
// its proportions (never enlarged): a 32-bit top-down DIB section, opaque, as the window
// manager takes it. Null when it cannot be made. The caller deletes it.
HBITMAP WindowPicture(HWND window, int maxWidth, int maxHeight);

}  // namespace dorvane
