// Thin wrappers over the standard Windows controls the main window is made of. Each wrapper
// creates its control from a CreateArgs and each method sends one message; the window
// procedures of the windows that own the controls decide what happens on their notifications.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "hwnd.h"
#include "seams.h"

namespace dorvane {

// Label text colours are kept with the label itself, so whichever container paints it finds
// its colour. Answers WM_CTLCOLORSTATIC for `control`: button-face background and the
// label's text colour, when it has one; in high contrast, the theme's button text.
LRESULT StaticColours(HDC dc, HWND control);

class GroupBox {
 public:
  // The group box passes its children's notifications on to its own parent, so the lists in
  // it report to the main window like any other control.
  void Create(const CreateArgs& args);
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

class Label {
 public:
  void Create(const CreateArgs& args);
  HWND Handle() const { return hwnd_; }
  // Its text colour wherever it is put: the window that paints it asks it (StaticColours).
  void SetTextColour(COLORREF colour);

 private:
  HWND hwnd_ = nullptr;
  DWORD_PTR colour_ = 0;
};

// A push button that is the default button while it has the focus, so Enter clicks it as Space
// does: the dialog navigation presses the focused default button on Enter.
class Button {
 public:
  void Create(const CreateArgs& args);
  HWND Handle() const { return hwnd_; }
  bool Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
  void SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }

 private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, DWORD_PTR);
  HWND hwnd_ = nullptr;
};

// A push button that stays its box's default button wherever the focus is, so Enter anywhere in
// the box presses it (the box names it in its answer to DM_GETDEFID).
class DefaultButton {
 public:
  void Create(const CreateArgs& args);
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

// An etched frame drawn around other controls; it paints nothing inside.
class Frame {
 public:
  void Create(const CreateArgs& args);
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

// Text of several lines to read, with a 3-D border and a vertical scroll bar. It takes the focus,
// so its text can be selected and copied, but it cannot be changed.
class Memo {
 public:
  void Create(const CreateArgs& args);
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

// Single-line edit with a 3-D border.
class Edit : public TextField {
 public:
  void Create(const CreateArgs& args);
  HWND Handle() const { return hwnd_; }
  std::string Text() const override { return HwndGetText(hwnd_); }
  void SetText(const std::string& text) override { HwndSetText(hwnd_, text); }
  // Called with each typed character before the edit sees it, as the UTF-16 code the edit
  // receives: a character from an input method comes whole, never as the bytes of a code page.
  // The edit asks the dialog navigation for Enter too, so a key-press handler gets it instead
  // of the dialog eating it.
  std::function<void(wchar_t key)> onKeyPress;

 private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, DWORD_PTR);
  HWND hwnd_ = nullptr;
};

}  // namespace dorvane
