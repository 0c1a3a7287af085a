// The window's hints: one tooltip control with a tool per hinted control.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace dorvane {

class Hints {
 public:
  // Hints appear after the pointer rested `showMs` on a control and go after `hideMs`.
  void Create(HWND owner, UINT showMs, UINT hideMs);
  HWND Handle() const { return tip_; }
  // Hints `control` with `text`, also while the control is disabled.
  void Add(HWND control, const std::string& text);
  // Puts the hint areas back over their controls after the controls moved or changed size (a
  // new layout at another display scale).
  void FollowControls();

 private:
  HWND tip_ = nullptr;
  UINT_PTR nextRectId_ = 1;
  // The tools that stand for a control by its rectangle on the parent: control, tool id.
  std::vector<std::pair<HWND, UINT_PTR>> areas_;
};

}  // namespace dorvane
