// The base of every window the program makes of its own class: the main window, the About box,
// the warning, the pages, the banner, the timer's window and the application's owner window.
//
// It registers the window's class (the one place the program registers any), finds its object
// one way (the window's GWLP_USERDATA, set in WM_NCCREATE), makes its fonts at its dpi and lays
// itself out again when the dpi changes, centres itself and runs a modal loop when asked. A
// window of a system class (the warning is a dialog, #32770, so that whatever reads the
// system's dialogs reads it) stands on the base too: the base puts itself in front of the
// class's procedure through the one subclass helper, and finds its object the same way.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "hwnd.h"
#include "layout.h"

namespace dorvane {

// A class of the program's own.
struct WindowClass {
  const char* name;
  // COLOR_... + 1 of the background, 0 for none: the window paints everything itself.
  int background = 0;
  bool arrowCursor = true;
  // The class's icons, loaded when it is registered; null leaves the system's choice.
  HICON (*icon)() = nullptr;
  HICON (*smallIcon)() = nullptr;
};

// What makes a window: its class (one of ours, or `systemClass` for a system class), its place,
// and for a window laid out from a design, its client size at 96 dpi.
struct WindowArgs {
  const WindowClass* windowClass = nullptr;
  const wchar_t* systemClass = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // the owner of a top-level window; HWND_MESSAGE for a message-only one
  int id = 0;             // a child's control id
  int x = 0, y = 0, width = 0, height = 0;
  // Made at the system's dpi with this client size (scaled), when not zero; the size above is
  // then not used.
  SIZE designClient{0, 0};
  // Placed at the centre of the primary screen.
  bool centred = false;
  // A top-level window whose frame (caption, borders, system menu) follows its monitor's scale
  // as its client area does.
  bool scaleFrame = false;
};

// The window rectangle's top-left that centres `width` x `height` on the primary screen.
POINT CentreOnScreen(int width, int height);

// The part of a caption the user can take hold of: at least this wide and this high inside one
// monitor's work area, so it can be dragged (not under the taskbar, not a sliver at an edge).
inline constexpr SIZE kCaptionHold{32, 8};
// Whether `caption` (screen coordinates) has a kCaptionHold strip inside one of `workAreas`.
// A window that only overlaps some monitor is not enough: its caption may be above the screen,
// or under the taskbar.
bool CaptionCanBeHeld(const RECT& caption, std::span<const RECT> workAreas);
// `window` moved, at its size, as little as it takes to lie inside `work`; one larger than
// `work` keeps its top-left corner (and so its caption) inside it.
RECT MovedInto(const RECT& window, const RECT& work);
// The work areas of every monitor there is now.
std::vector<RECT> WorkAreas();

class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const { return hwnd_; }
  // The dpi the window is laid out at.
  int Dpi() const { return dpi_; }

 protected:
  // Kept up by the base; the window's own code reads them.
  HWND hwnd_ = nullptr;
  int dpi_ = 96;

  // Makes the window; raises AppError with the system's reason when it cannot be made.
  void CreateWindowFrom(const WindowArgs& args);
  // A visible child of our own class, placed, named and styled by `args` as the control
  // wrappers are, with the styles given here added.
  void CreateChildFrom(const WindowClass& windowClass, const CreateArgs& args, DWORD style = 0,
                       DWORD exStyle = 0);

  // Every message of the window from its creation up to its WM_NCDESTROY.
  virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // What the window's class does with a message.
  LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);

  // The fonts of the design, made at the window's dpi; Font(i) is the i-th of them. The first
  // is the window's own (WM_SETFONT). A font the system cannot make is the default GUI font.
  void SetDesignFonts(std::span<const DesignFont> fonts);
  HFONT Font(std::size_t index) const { return fonts_.at(index); }

  // A window laid out from a design (one made with a designClient) lays itself out at `dpi`:
  // its controls, their fonts and whatever follows from them. It runs after the fonts are made
  // at `dpi` and with Dpi() already `dpi`; the fonts it replaces are deleted after it. Such a
  // window follows WM_DPICHANGED: it takes the rectangle Windows suggests, which keeps it on the
  // monitor it moved to, and lays itself out at the new dpi.
  virtual void LayOut(int /*dpi*/) {}
  // Lays the window out at the dpi of the monitor it is on, when that is not the one it is laid
  // out at: a hidden window hears of no change of its monitor's scale.
  void LayOutAtWindowDpi();
  // Run before a hidden window shows again where it last was: laid out at its monitor's dpi, and
  // when its caption cannot be held on any monitor's work area (the monitor it was on was
  // unplugged, a laptop left its dock), moved onto the nearest work area and laid out at that
  // monitor's dpi.
  void PrepareToShowAgain();

  // Moves the window to the centre of the primary screen, at its size.
  void CentreOnScreen();

  // Shows the window modally over `owner` (which may be null): the owner is disabled, and every
  // message of the thread is dispatched, so timers keep ticking, until EndModal. The owner is
  // enabled again before the window hides, so Windows hands the activation back to it rather
  // than to some other program's window.
  void RunModal(HWND owner);
  // The modal loop leaves once the message being handled is done.
  void EndModal() { modal_ = false; }
  // Ends a showing at once, without waiting for the loop to come round: the owner enabled, the
  // window hidden, the loop left at the message posted to it.
  void EndModalNow();
  // Run as a modal showing starts, the window shown, and as it ends, before it hides.
  virtual void ModalShown() {}
  virtual void ModalEnding() {}

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK SystemClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                          DWORD_PTR data);
  static Window* Of(HWND hwnd);
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  // Makes the fonts at `dpi` and lays the window out with them.
  void ScaleTo(int dpi);
  void MakeFonts(int dpi);
  void FinishModal();

  bool systemClass_ = false;
  bool scaleFrame_ = false;
  SIZE designClient_{0, 0};
  std::vector<DesignFont> designFonts_;
  std::vector<HFONT> fonts_;
  bool modal_ = false;
  HWND modalOwner_ = nullptr;
};

}  // namespace dorvane
