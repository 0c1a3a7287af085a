// The interval's spin field: an edit with up and down arrows inside its right edge.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "controls.h"
#include "seams.h"

namespace dorvane {

class TSpinEdit : public IntervalField {
 public:
  // `args` gives the whole field (edit and arrows); `arrowsId` is the arrows' identifier.
  void Create(const CreateArgs& args, int arrowsId, int minValue, int maxValue, int value);
  // Fits the arrows to the field again after it was given a new size for `dpi`.
  void ScaleTo(int dpi);
  HWND Handle() const { return edit_; }
  HWND Arrows() const { return arrows_; }

  int Value() const override;
  void SetValue(int value) override;
  std::string Text() const { return HwndGetText(edit_); }
  // One step up (+1) or down (-1) from the value read now, clamped.
  void Step(int direction);

  // Raised once for every real change of the text, whatever made it.
  std::function<void()> onChange;

  // How long an arrow held down waits before it repeats, and then between repeats.
  static constexpr UINT kRepeatDelayMs = 400;
  static constexpr UINT kRepeatIntervalMs = 100;

 private:
  static LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM, DWORD_PTR);
  static LRESULT CALLBACK ArrowsProc(HWND, UINT, WPARAM, LPARAM, DWORD_PTR);
  // `c` is the UTF-16 code the field receives.
  bool AcceptsChar(wchar_t c) const;
  void ClampOnExit();
  void TextMayHaveChanged();
  // +1 over the upper arrow, -1 over the lower one, 0 outside the arrows.
  int ArrowUnder(LPARAM clientPoint) const;

  HWND edit_ = nullptr;
  HWND arrows_ = nullptr;
  int min_ = 0;
  int max_ = 0;
  std::string lastText_;
  int pressed_ = 0;  // the arrow held down, 0 when none
};

}  // namespace dorvane
