// The main window: toolbar, status banner, the address list beside the status column, and the
// settings and log pages. Its window procedure dispatches each message to one handler, and each
// handler is one call into the monitoring logic.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "accessibility.h"
#include "application.h"
#include "controls.h"
#include "dialogs.h"
#include "hints.h"
#include "listbox.h"
#include "monitor.h"
#include "page_control.h"
#include "panel.h"
#include "popup_menu.h"
#include "spin_edit.h"
#include "cursor.h"
#include "files.h"
#include "probe.h"
#include "profile.h"
#include "regional.h"
#include "timer.h"
#include "toolbar.h"
#include "tray_icon.h"
#include "window.h"

namespace dorvane {

class TAboutBox;

class TForm1 : public WindowHooks, public Window {
 public:
  // Creates the window hidden, owned by the application's window, and runs FormCreate.
  explicit TForm1(Application& app);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Shows and activates the window (its first showing is centred on the screen).
  void Show();
  // The About box is made after the window; "说明" does nothing until it is set.
  void SetAboutBox(TAboutBox* about) { about_ = about; }

  // WindowHooks
  void RaiseActivation() override { FormActivate(); }
  void ShowLogPage() override;

  // The notification-area icon.
  TrayIcon& Tray() { return tray_; }

  // The client area of the design, at 96 dpi.
  static constexpr int kClientWidth = 327;
  static constexpr int kClientHeight = 453;

 private:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void CreateControls();
  // Puts every control at its design place and gives it its font, both at `dpi`.
  void LayOut(int dpi) override;
  // Gives a label the pixel its text needs where its scaled width rounded short.
  void FitLabelsToTexts();
  void SetFormIcons();
  void OnCommand(int id, int code);
  void OnActivate(bool active);
  // A close goes ahead: the icon goes with the window.
  void TakeIconForClose();
  // A close that took the icon did not go through: the program runs on and needs its icon to be
  // reachable once the window is hidden again.
  void GiveIconBack();
  // Windows asks whether the session may end (`how` is the query's lParam); true allows it.
  bool OnQueryEndSession(LPARAM how);
  // The session ends, or (`ending` false) the end was called off.
  void OnEndSession(bool ending);
  // A close of the window was asked for (the close box, 退出, the taskbar's close).
  void OnClose();
  // Runs one check pass; the commands and ticks that came meanwhile run after it.
  void RunPass();
  // While a pass runs: keeps `run` to be run once after it and returns true. A command that is
  // already waiting (`msg`, `wParam`, `lParam` say which) is not kept twice. False, and nothing
  // kept, outside a pass.
  bool Defer(UINT msg, WPARAM wParam, LPARAM lParam, std::function<void()> run);
  // Runs what waited for the end of the pass, in the order it came.
  void RunDeferred();
  // The session ends with the program in it: the icon goes, and so does the program, at once
  // when a pass waits for its probe, since returning into the pass would find it gone.
  void EndWithSession();
  // Paints the window and every control again, in the system's colours as they are now.
  void RepaintAll();
  // Puts the keyboard focus back where the user left it in the window.
  void RestoreFocus();

  // Handlers, each named after its control and event.
  void FormCreate();    // the start: the interval, the saved address list and log, a log line
  void FormShow();      // hidden to shown: adds the notification-area icon
  void FormActivate();  // first activation and every status change: refreshes the icon
  // A close was asked for: asks the user; true to go ahead, and the icon goes with the window.
  bool FormCloseQuery();
  // The close goes ahead: saves the list, logs the exit, saves the log; a failed save gives the
  // icon back.
  void FormClose();
  // A mouse press on the notification-area icon: left hides the window, right shows it.
  void WMTTRAYICON(LPARAM mouseMessage);
  // A later start in the program's folder handed over: shown as a right press on the icon does.
  void ShowFromElsewhere();
  void Timer1Timer();       // the periodic tick: one check of every address
  void ToolButton1Click();  // 检测: a check now, the same as a tick
  void ToolButton9Click();  // 日志: shows the log page
  void ToolButton7Click();  // 设置: shows the settings page
  void ToolButton4Click();  // 说明: the About box, modal
  void ToolButton6Click();  // 退出: asks the window to close
  void Button2Click();      // 添加: adds the address field's text
  // A character typed in the address field: Enter adds the address.
  void Edit1KeyPress(wchar_t key);
  void ListBox1DblClick();  // deletes the selected address after asking
  // A key down in the address list: Delete on a selected address, as a double click; true
  // when the key was taken.
  bool ListBox1KeyDown(WPARAM key);
  void ListBox1MouseDown();  // selects the same row in the status column
  void ListBox2MouseDown();  // selects the same row in the address list
  void SpinEdit1Change();    // the interval was edited: enables 应用
  void Button1Click();       // 应用: stores the interval, runs the timer at it, disables 应用
  void N1Click();            // 清空日志文件: empties the log after asking
  void N4Click();            // 保存日志: exports the log to a text file
  // The log's context menu was asked for, by mouse (screen point) or keyboard (-1, -1).
  void ListBox3ContextPopup(POINT at);

  Application& app_;

  // The controls, named as in the window's design (their identifiers are in control_ids.h).
  ToolBar ToolBar1;          // 检测, 日志 (with its drop-down arrow), 设置, 说明, 退出
  Panel Panel2;              // the status banner: 网络通路 or 网络连接中断
  GroupBox GroupBox1;        // "检测情况", around the two lists
  ListBox ListBox1;          // the address list: double-click deletes after asking
  ListBox ListBox2;          // the status column: each address's answer, row for row
  PageControl PageControl1;  // the settings page (设置) and the log page (日志)
  Label Label4;              // "Http://" before the address field
  Edit Edit1;                // the address field: Enter adds "http://" + its text
  Button Button2;            // 添加: adds the address
  Label Label1;              // the grey hint that a double click deletes an address
  Label Label2;              // "检测间隔"
  TSpinEdit SpinEdit1;       // the interval in seconds, 10 to 600
  Label Label3;              // "秒(10 - 600)"
  Button Button1;            // 应用: stores the interval; enabled once it is edited
  ListBox ListBox3;          // the activity log, one timestamped line per event
  PopupMenu PopupMenu1;      // the log's menu: 清空日志文件 (N1), 保存日志 (N4)
  Hints hints_;              // the hint on the interval's controls
  AccessibleNames names_;    // the lists' names for screen readers; the banner a live region

  Win32Probe probe_;
  Win32Clock clock_;
  Win32Prompts prompts_;
  Win32Profile profile_;
  Win32FileSystem files_;
  Win32Timer Timer1;  // the periodic check, every interval
  Monitor monitor_;

  TAboutBox* about_ = nullptr;
  bool activatedOnce_ = false;
  TrayIcon tray_;
  bool closeTookIcon_ = false;  // a close that was allowed took the icon away
  HWND savedFocus_ = nullptr;
  UINT taskbarCreated_ = 0;
  UINT handOver_ = 0;
  HACCEL keys_ = nullptr;  // F5 and F1

  // A check pass is under way: its probe waits for the network while the window answers.
  bool inPass_ = false;
  struct Deferred {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::function<void()> run;
  };
  std::vector<Deferred> deferred_;  // commands and ticks that came during the pass
};

}  // namespace dorvane
