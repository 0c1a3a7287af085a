// The window's hints: one tooltip control with a tool per hinted control.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane {

class Hints {
 public:
  // Hints appear after the pointer rested `showMs` on a control and go after `hideMs`.
  void Create(HWND owner, UINT showMs, UINT hideMs);
  HWND Handle() const { return tip_; }
  // Hints `control` with `text`, also while the control is disabled.
  void Add(HWND control, const std::string& text);

 private:
  HWND tip_ = nullptr;
  UINT_PTR nextRectId_ = 1;
};

}  // namespace dorvane
