// The application object: the title, the hidden owner window that carries the taskbar button,
// the message loop and the default exception report.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialog_navigation.h"

namespace dorvane {

// The text of the default exception report: the message, with a full stop added when its last
// character sorts after "." (letters do, and so does every byte of a double-byte character).
std::string ExceptionReportText(const std::string& message);
// The same for a text in UTF-16 (every CJK or Hangul character sorts after ".").
std::wstring ExceptionReportText(const std::wstring& message);

class Application {
 public:
  static Application& Instance();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Creates the owner window. Call once, before any other window is made.
  void Initialize(HINSTANCE instance);
  HINSTANCE InstanceHandle() const { return instance_; }

  void SetTitle(const std::string& title);
  const std::string& Title() const { return title_; }

  // The owner of the main window: its caption is the title, and it is the window the taskbar
  // button and the Alt+Tab entry stand for.
  HWND Handle() const { return owner_; }
  // The main window calls this whenever it is shown or hidden, so the taskbar button follows it.
  void SetOwnerVisible(bool visible);
  // What the main window shows changed: the taskbar's picture of it is made again when needed.
  void MainWindowChanged();

  // Closing the main window ends the loop; a taskbar click and the taskbar menu's close reach it.
  void SetMainWindow(HWND window);
  HWND MainWindow() const { return main_; }

  // Tab, Shift+Tab and the arrow keys move the focus between the controls of `window`. With a
  // `tabOrder`, Tab and Shift+Tab go round the windows it lists (asked anew at every press)
  // instead of following the windows' stacking order.
  void AddDialogNavigation(HWND window, std::function<std::vector<HWND>()> tabOrder = {}) {
    navigation_.Add(window, std::move(tabOrder));
  }

  // The keys of `table` become commands of the main window (WM_COMMAND, as a menu's would)
  // while the focus is in it; null takes them away. The table stays the caller's.
  void SetMainWindowKeys(HACCEL table) { keys_ = table; }

  // Runs the message loop until the main window is destroyed; returns the quit code.
  int Run();
  // Hands one message of the queue on as the message loop does: the main window's keys, the
  // dialog navigation, then its window. Waits that dispatch messages themselves use it too.
  void Dispatch(MSG& msg);

  // Shows `error` in a box the user has to close before the program takes input again.
  void ShowException(const std::exception& error);

  // Every handler runs through here: a failure is reported and the message loop carries on.
  template <class F>
  void Guard(F&& f) noexcept {
    try {
      f();
    } catch (const std::exception& error) {
      ShowException(error);
    } catch (...) {
      ShowUnknownException();
    }
  }

 private:
  Application() = default;
  void ShowUnknownException();
  class OwnerWindow;
  // The owner window's part: true when it took `msg`, with `result` its answer.
  bool OwnerMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  static LRESULT CALLBACK MainWindowSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                             DWORD_PTR data);
  void ActivateMainWindow();
  // A close request from the taskbar button reaches the main window, unless a box is open.
  void PassOnClose();

  HINSTANCE instance_ = nullptr;
  HWND owner_ = nullptr;
  HWND main_ = nullptr;
  std::string title_;
  DialogNavigation navigation_;
  HACCEL keys_ = nullptr;
};

}  // namespace dorvane
