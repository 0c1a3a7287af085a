// The running program: started in a folder of its own, its windows found, its controls read
// and driven through window messages, its boxes answered.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "boxes.h"

namespace dorvane::e2e {

// The machine an executable is built for (IMAGE_FILE_MACHINE_I386, _AMD64), 0 when unreadable.
WORD ExecutableMachine(const std::wstring& path);
// The machine of the code a running process executes, as the system reports it: I386 for a
// 32-bit process beside this 64-bit driver; 0 when the system cannot say.
WORD ProcessMachine(HANDLE process);
// Every program an App starts from now on must run as this machine's image (0: any), or the
// start fails; a scenario meant for the i686 build cannot pass on another.
void RequireProcessMachine(WORD machine);
// How many programs App has started in this driver so far.
unsigned ProgramsStarted();

class ScenarioFolder;

// The program under test, started from a copy of the executable in the scenario's folder.
class App {
 public:
  // Waits up to `startTimeoutMs` for the main window to show.
  App(const std::wstring& exe, const ScenarioFolder& folder, DWORD startTimeoutMs = 10000);
  ~App();  // ends the process by its handle if it still runs
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  HWND Main() const { return main_; }
  DWORD Pid() const { return pid_; }
  bool Running() const;
  bool WaitExit(DWORD timeoutMs = 5000) const;
  void Kill();

  // A control of the main window by its id, searched through every level of children.
  HWND Control(int id) const;
  std::wstring Text(int id) const;
  static std::wstring Text(HWND hwnd);
  std::vector<std::wstring> Items(int listId) const;
  int Selected(int listId) const;
  bool Enabled(int id) const;
  bool Visible(int id) const;
  bool MainVisible() const;

  // Posted, so a box the command opens does not block the driver; wait for the box, or for
  // the change the command makes.
  void Command(int id) const;  // a toolbar or menu command to the main window
  void Click(int id) const;    // BM_CLICK on a button
  void PressEnter(int id) const;
  void DoubleClickItem(int listId, int index) const;
  void Close() const;  // the window's close box
  // Sent, for what opens no box: each returns once the program has handled it, so a check
  // that nothing changed runs after the change could have happened.
  void Send(int id) const;  // a toolbar or menu command to the main window
  void SetText(int id, const std::wstring& text) const;
  void MouseDownOnItem(int listId, int index) const;
  void Tray(UINT mouseMessage) const;  // the notification-area icon's callback
  // Whether the shell holds the program's notification-area icon: a modification that changes
  // nothing succeeds only for an icon that exists.
  bool TrayIconPresent() const;

  // The rectangle a control writes for `message` (TB_GETRECT, TCM_GETITEMRECT...) into a buffer
  // made in the program's own memory, read back from there. Throws when the buffer cannot be
  // made or read, or when the control does not answer.
  RECT RemoteRect(HWND control, UINT message, WPARAM wParam) const;

  // Waits until the program's thread is back in a message loop: a sent message is answered
  // only between two handlers, or inside a modal box's loop. Posted messages may still wait
  // behind it, so this follows a change already seen (a box gone, a line shown), never a post.
  void Settle() const;

  // Visible top-level windows of the process other than the main window: its boxes.
  std::vector<HWND> Boxes() const;
  Box WaitBox(DWORD timeoutMs = 5000) const;
  Box WaitBoxTitled(const std::wstring& caption, DWORD timeoutMs = 5000) const;
  // Presses button `id` of the box and waits until the box is gone.
  void Answer(const Box& box, int id) const;
  // Presses the button with this caption.
  void AnswerByText(const Box& box, const std::wstring& caption) const;
  // Types the path into the save dialog's file name field and confirms it.
  void SaveAs(const Box& dialog, const std::wstring& path) const;

 private:
  PROCESS_INFORMATION process_{};
  DWORD pid_ = 0;
  HWND main_ = nullptr;
};

// Loads `library` into the running program with `loader` (e2e_load_library.exe of the program's
// width: a thread it starts there runs LoadLibraryW, whose address only a process of that width
// knows). Throws unless the library is loaded.
void LoadIntoProgram(const App& app, const std::wstring& loader, const std::wstring& library);

// The folder of the helpers built beside `exe` (a tree's src/app/Dorvane.exe), each of that
// program's width: that tree's tests/e2e.
std::wstring HelpersBeside(const std::wstring& exe);

}  // namespace dorvane::e2e
