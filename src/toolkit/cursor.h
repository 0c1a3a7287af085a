// The application-wide screen cursor, which a check pass sets to the busy cursor.
#pragma once

#include <windows.h>

#include "seams.h"

namespace dorvane {

// The application-wide screen cursor. There is one per process.
class Win32ScreenCursor : public ScreenCursor {
 public:
  void Set(State state) override;
  // For a window's WM_SETCURSOR: while the screen cursor is busy, sets it and returns true (the
  // window then returns TRUE); otherwise the window picks its own cursor.
  bool ApplyToWindow();

 private:
  HCURSOR BusyCursor();
  State state_ = State::Idle;
  HCURSOR busy_ = nullptr;
};

Win32ScreenCursor& ScreenCursorInstance();

}  // namespace dorvane
