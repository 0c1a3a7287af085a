#include "list_scroll.h"

namespace dorvane {

bool ScrollListToThumb(HWND list, WPARAM wParam) {
  // WM_VSCROLL carries 16 bits of position, so a list longer than 65,535 rows cannot be told
  // its place by the message: the list box takes the release's position from those bits and
  // lands a multiple of 65,536 rows short. The scroll bar keeps the whole position:
  // https://learn.microsoft.com/windows/win32/controls/about-scroll-bars#scroll-box-position-and-scrolling-range
  const int code = LOWORD(wParam);
  if (code != SB_THUMBTRACK && code != SB_THUMBPOSITION) return false;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS | SIF_TRACKPOS;
  if (!GetScrollInfo(list, SB_VERT, &info)) return false;
  // The message's bits are the low bits of the true position. During the drag that is the
  // track position; the release may come once the tracking is over, when the position the
  // drag's last step set is the one. A list box's scroll position is its top row.
  const int low = HIWORD(wParam);
  int row = 0;
  if ((info.nTrackPos & 0xFFFF) == low) {
    row = info.nTrackPos;
  } else if ((info.nPos & 0xFFFF) == low) {
    row = info.nPos;
  } else {
    return false;
  }
  SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
  return true;
}

}  // namespace dorvane
