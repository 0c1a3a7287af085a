// Where a drag of a list box's scroll box ends.
#pragma once

#include <windows.h>

namespace dorvane {

// Handles a list's WM_VSCROLL for a drag of its scroll box (SB_THUMBTRACK) and its release
// (SB_THUMBPOSITION): scrolls to the row the scroll bar's own 32-bit position names. True when
// the message was one of these and the list now stands there; the list's own procedure takes
// every other scroll request.
bool ScrollListToThumb(HWND list, WPARAM wParam);

}  // namespace dorvane
