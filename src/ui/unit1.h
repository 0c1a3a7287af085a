// The main window: toolbar, status banner, the address list beside the status column, and the
// settings and log pages. Its window procedure dispatches each message to one handler, and each
// handler is one call into the monitoring logic.
#pragma once

#include <windows.h>

#include "accessibility.h"
#include "application.h"
#include "controls.h"
#include "dialogs.h"
#include "hints.h"
#include "listbox.h"
#include "monitor.h"
#include "page_control.h"
#include "popup_menu.h"
#include "spin_edit.h"
#include "cursor.h"
#include "files.h"
#include "probe.h"
#include "profile.h"
#include "regional.h"
#include "timer.h"
#include "toolbar.h"

namespace dorvane {

class TAboutBox;

class TForm1 : public WindowHooks {
 public:
  // Creates the window hidden, owned by the application's window, and runs FormCreate.
  explicit TForm1(Application& app);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return hwnd_; }
  // Shows and activates the window (its first showing is centred on the screen).
  void Show();
  // The About box is made after the window; "说明" does nothing until it is set.
  void SetAboutBox(TAboutBox* about) { about_ = about; }

  // WindowHooks
  void RaiseActivation() override { FormActivate(); }
  void ShowLogPage() override;
  void SetApplyEnabled(bool enabled) override { Button1.SetEnabled(enabled); }
  void RemoveTrayIcon() override;
  void RestoreTrayIcon() override;

  // The client area of the design, at 96 dpi.
  static constexpr int kClientWidth = 327;
  static constexpr int kClientHeight = 453;
  // The dpi the window is laid out at.
  int Dpi() const { return dpi_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  // Puts every control at its design place and gives it its font, both at `dpi`.
  void LayOut(int dpi);
  void OnDpiChanged(int dpi, const RECT& suggested);
  void SetFormIcons();
  void OnCommand(int id, int code);
  void OnActivate(bool active);
  // Paints the window and every control again, in the system's colours as they are now.
  void RepaintAll();
  // Puts the keyboard focus back where the user left it in the window.
  void RestoreFocus();

  // Handlers.
  void FormCreate();
  void FormShow();
  void FormActivate();
  bool FormCloseQuery();
  void FormClose();
  void WMTTRAYICON(LPARAM mouseMessage);
  void Timer1Timer();
  void ToolButton1Click();
  void ToolButton9Click();
  void ToolButton7Click();
  void ToolButton4Click();
  void ToolButton6Click();
  void Button2Click();
  void Edit1KeyPress(wchar_t key);
  void ListBox1DblClick();
  void ListBox1MouseDown();
  void ListBox2MouseDown();
  void SpinEdit1Change();
  void Button1Click();
  void N1Click();
  void N4Click();
  void ListBox3ContextPopup(POINT at);

  Application& app_;
  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT bannerFont_ = nullptr;

  ToolBar ToolBar1;
  Panel Panel2;
  GroupBox GroupBox1;
  ListBox ListBox1;
  ListBox ListBox2;
  PageControl PageControl1;
  Label Label4;
  Edit Edit1;
  Button Button2;
  Label Label1;
  Label Label2;
  TSpinEdit SpinEdit1;
  Label Label3;
  Button Button1;
  ListBox ListBox3;
  PopupMenu PopupMenu1;
  Hints hints_;
  AccessibleNames names_;

  Win32Probe probe_;
  Win32Clock clock_;
  Win32Prompts prompts_;
  Win32Profile profile_;
  Win32FileSystem files_;
  Win32Timer Timer1;
  Monitor monitor_;

  TAboutBox* about_ = nullptr;
  bool activatedOnce_ = false;
  bool trayIconAdded_ = false;
  HWND savedFocus_ = nullptr;
  UINT taskbarCreated_ = 0;
};

}  // namespace dorvane
