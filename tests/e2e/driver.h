// Drives the real Dorvane.exe from a separate process: starts it in a folder of its own, finds
// its windows, reads and pokes its controls through window messages, answers its boxes, and
// serves a loopback HTTP port whose reachability a scenario can switch.
//
// Every wait has a deadline; a wait that runs out throws, so a stuck program fails the scenario
// instead of hanging it, and the App destructor still ends the process.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace dorvane::e2e {

// Thrown when the program does not do what a scenario waits for.
class DriverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Texts: the program's own are code page 936; list boxes are read in UTF-16.
std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const std::string& text);
std::wstring FromUtf8(const std::string& text);
std::string ToUtf8(const std::wstring& text);
std::wstring ClassName(HWND hwnd);
// The top-level window of process `pid` with class `className`, or null when it has none.
HWND FindProcessWindow(DWORD pid, const std::wstring& className);
// A Unix path as ctest hands it over, as the Windows path Wine gives it (drive Z: is the root).
std::wstring WindowsPath(const std::string& path);

// Sends a message to a window of the program and returns its answer once the program has
// handled it; throws DriverError when it does not within `timeoutMs` (scaled by Deadline).
// Every message the driver sends to the program goes through here or another bounded call.
LRESULT SendWaiting(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, const std::string& what,
                    DWORD timeoutMs = 30000);
// Every deadline of the driver, and every time-out a scenario passes to it, is multiplied by
// this scale: the i686 build runs emulated on machines whose kernel runs no 32-bit code, and
// answers several times more slowly there.
void SetDeadlineScale(DWORD scale);
// The time the test runner gives one test (0: none). A wait whose scaled deadline would not end
// well inside it is refused with a DriverError: the runner would kill the test first, and the
// failure would lose its reason.
void SetTestTimeLimit(DWORD seconds);
DWORD Deadline(DWORD timeoutMs);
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

// Polls `done` until it holds or `timeoutMs` (milliseconds) runs out; returns its last answer.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// As WaitUntil, but throws DriverError naming `what` on time-out.
void Expect(const std::function<bool()>& done, const std::string& what, DWORD timeoutMs = 5000);

// Answers every connection on 127.0.0.1 with "200 OK". Stop closes the listening socket, so
// the port refuses connections; Start listens on the same port again.
class HttpResponder {
 public:
  HttpResponder();
  ~HttpResponder();
  HttpResponder(const HttpResponder&) = delete;
  HttpResponder& operator=(const HttpResponder&) = delete;

  void Start();
  void Stop();
  unsigned short Port() const { return port_; }
  // "http://127.0.0.1:PORT/"
  std::string Url() const;

 private:
  void Serve(SOCKET listener);

  unsigned short port_ = 0;
  SOCKET listener_ = INVALID_SOCKET;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Listens on 127.0.0.1:`port` (0: a free one); `bound` gets the port. Throws DriverError when
// it cannot. The driver and the benchmarks open every loopback port through here.
SOCKET ListenOnLoopback(unsigned short port, unsigned short* bound, int backlog = 16);
// "http://127.0.0.1:PORT/"
std::string LoopbackUrl(unsigned short port);
// `count` loopback ports nobody listens on: all bound at once, so the numbers differ, then
// released.
std::vector<unsigned short> ClosedLoopbackPorts(int count);
unsigned short ClosedLoopbackPort();
std::string ClosedLoopbackUrl();

// A file's bytes, read to its end (files of /proc report a size of 0); nullopt when it cannot be
// opened.
std::optional<std::string> ReadWholeFile(const std::wstring& path);

// A fresh, empty folder for one scenario run; emptied again if it is already there.
class ScenarioFolder {
 public:
  ScenarioFolder(const std::wstring& root, const std::string& name);

  const std::wstring& Dir() const { return dir_; }
  std::wstring Path(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  // nullopt when the file cannot be opened.
  std::optional<std::string> Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDirectory(const std::string& name) const;
  void RemoveDirectory(const std::string& name) const;

 private:
  std::wstring dir_;
};

// One top-level box of the program: a message box, the plain warning dialog, the save dialog.
struct Box {
  HWND hwnd = nullptr;
  std::wstring className;
  std::wstring caption;
  std::wstring text;  // the message: the static with id 0xFFFF, else the longest static text
  bool hasIcon = false;
  struct Button {
    int id;
    std::wstring text;
  };
  std::vector<Button> buttons;

  bool HasButton(int id) const;
};
Box DescribeBox(HWND hwnd);

// A block of memory in a program's own address space, for messages whose answer goes into the
// caller's buffer. Under Wine a request into another process's memory (VirtualAllocEx,
// VirtualFreeEx) waits with no time limit until that process has run it, and a test built on
// such a buffer once hung silently until its time-out in a loaded CI run. Each request here is
// given a bounded time, reported on stderr when it runs over, and an allocation that does not
// come back is asked for once more before the block counts as not made.
class RemoteBuffer {
 public:
  // Throws DriverError when the process cannot be opened or the block cannot be made.
  RemoteBuffer(DWORD pid, SIZE_T size);
  ~RemoteBuffer();
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  void* Address() const { return address_; }
  // True when `size` bytes were read from the start of the block into `into`.
  bool Read(void* into, SIZE_T size) const;
  bool Write(const void* from, SIZE_T size) const;

 private:
  DWORD pid_;
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
};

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

// Wide texts the program shows, for comparisons with what the list boxes hold.
inline constexpr const wchar_t* kAppTitle = L"Dorvane呢网络通行检查软件";
inline constexpr const wchar_t* kMainCaption = L"Dorvane网络通行检查软件";

// True when `line` is a timestamp in the pinned regional format (yyyy/M/d, H:mm:ss, the time
// left out at midnight) of a moment within two minutes of `now` (local time), followed by
// exactly `event`.
bool IsLogLine(const std::wstring& line, const std::wstring& event, const SYSTEMTIME& now);
bool IsLogLine(const std::wstring& line, const std::wstring& event);
bool IsLogLine(const std::string& ansiLine, const std::string& ansiEvent);

// Splits a text list file into its lines; nullopt unless every line, the last included, ends
// with CR LF and no lone CR or LF occurs.
std::optional<std::vector<std::string>> SplitCrLf(const std::string& bytes);
// The bytes of a text list file holding these lines.
std::string JoinCrLf(const std::vector<std::string>& lines);
std::vector<std::string> ToAnsi(const std::vector<std::wstring>& lines);

}  // namespace dorvane::e2e
