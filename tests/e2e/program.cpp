/*
 * Starts a copy of the program in a scenario's folder, ties its life to the driver's and works its
 * windows by messages from outside the process. The App constructor does the part whose order
 * matters: create suspended, join the job, resume, check the machine, wait for the main window.
 * The process handle, pid and window it stores serve the other methods. Controls are looked up
 * afresh by id, then read or driven by sent messages with a time limit, or by posted ones where a
 * box may open. Boxes are found by polling the process's top-level windows, and answering one
 * waits until it is gone.
 */
#include "program.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"
#include "driver_support.h"
#include "ui/control_ids.h"

namespace dorvane::e2e {

namespace {

// MAKELONG keeps 16 bits of each coordinate, x in the low word and y in the high one. The step
// through DWORD keeps a set top bit from spreading into the upper half of a 64-bit LPARAM.
// PointParam(10, 24) gives 0x0018000A.
LPARAM PointParam(int x, int y) { return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(x, y))); }

}  // namespace

WORD ExecutableMachine(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  IMAGE_DOS_HEADER dos{};
  IMAGE_FILE_HEADER header{};
  DWORD signature = 0;
  DWORD got = 0;
  WORD machine = 0;
  // Follows e_lfanew from the DOS header to the PE signature and reads the file header right
  // behind it. ReadFile also succeeds with fewer bytes at the end of a file, hence the check of
  // `got` after each read; whatever fails leaves `machine` at 0.
  if (ReadFile(file, &dos, sizeof dos, &got, nullptr) && got == sizeof dos &&
      dos.e_magic == IMAGE_DOS_SIGNATURE &&
      SetFilePointer(file, dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
      ReadFile(file, &signature, sizeof signature, &got, nullptr) && got == sizeof signature &&
      signature == IMAGE_NT_SIGNATURE && ReadFile(file, &header, sizeof header, &got, nullptr) &&
      got == sizeof header)
    machine = header.Machine;
  CloseHandle(file);
  return machine;
}

WORD ProcessMachine(HANDLE process) {
  // IsWow64Process2 names the machine itself; systems before Windows 10 only answer whether
  // the process is a 32-bit one beside a 64-bit system.
  using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  // Looked up at run time, so the driver still starts where kernel32.dll has no such export; the
  // pointer is null then and IsWow64Process decides.
  const auto isWow64Process2 = reinterpret_cast<IsWow64Process2Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
  USHORT processMachine = 0, nativeMachine = 0;
  // An unknown process machine means that the process does not run under WOW64 and so has the
  // system's own machine. On x64 a 32-bit program gives I386 directly, and a 64-bit one gives
  // AMD64 through nativeMachine.
  if (isWow64Process2 && isWow64Process2(process, &processMachine, &nativeMachine))
    return processMachine != IMAGE_FILE_MACHINE_UNKNOWN ? processMachine : nativeMachine;
  BOOL wow64 = FALSE;
  if (!IsWow64Process(process, &wow64)) return 0;
  if (wow64) return IMAGE_FILE_MACHINE_I386;
  return sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
}

namespace {
WORD g_requiredMachine = 0;
// Raised once a start has passed the job and machine checks but before its window is awaited, so a
// program that never shows its window counts too.
unsigned g_programsStarted = 0;
}  // namespace

void RequireProcessMachine(WORD machine) { g_requiredMachine = machine; }

static std::string MachineName(WORD machine) {
  switch (machine) {
    case IMAGE_FILE_MACHINE_I386:
      return "i386";
    case IMAGE_FILE_MACHINE_AMD64:
      return "x86-64";
    default:
      return "machine " + std::to_string(machine);
  }
}

unsigned ProgramsStarted() { return g_programsStarted; }

// ---------------------------------------------------------------------------------------------
// The program

namespace {

struct FindChild {
  int id;
  HWND found;
};

// EnumChildWindows hands over descendants of every depth. FALSE stops it at the first match, so of
// several controls with the same id the first one enumerated wins; without a match `found` stays
// null, as the callers set it.
BOOL CALLBACK FindChildProc(HWND hwnd, LPARAM param) {
  auto* find = reinterpret_cast<FindChild*>(param);
  if (GetDlgCtrlID(hwnd) == find->id) {
    find->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct CollectBoxes {
  DWORD pid;
  HWND main;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectBoxesProc(HWND hwnd, LPARAM param) {
  auto* collect = reinterpret_cast<CollectBoxes*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != collect->pid || hwnd == collect->main || !IsWindowVisible(hwnd)) return TRUE;
  // #32768 is the system's class for popup menus. The tooltip test matches the start of the name,
  // so tooltips_class32 is left out too, while "IME" may stand anywhere in it.
  std::wstring cls = ClassOf(hwnd);
  // Hint windows and the IME's helpers are top-level too, but nobody answers them.
  if (cls == L"TApplication" || cls == L"#32768" || cls.rfind(L"tooltips", 0) == 0 ||
      cls.find(L"IME") != std::wstring::npos)
    return TRUE;
  collect->found.push_back(hwnd);
  return TRUE;
}

}  // namespace

namespace {

// Every program the driver starts belongs to this job, and the job's last handle is the
// driver's: when the driver ends in any way, killed included, the system ends the programs it
// left behind, so none stays on the shared desktop with a box in front of the next test's.
// What those programs start themselves stays out of the job: under Wine the first program of a
// prefix whose server had gone starts the desktop process and the services, and ending them with
// one driver would pull the desktop from under every other test's window.
HANDLE DriverJob() {
  // Made on first use and shared by every App. If the setup throws, the static stays uninitialised
  // and the next call tries again.
  static HANDLE job = [] {
    // Without security attributes the handle is not inheritable, so no child process can hold the
    // job open after the driver has ended.
    HANDLE h = CreateJobObjectW(nullptr, nullptr);
    Must(h != nullptr, "creating the driver's job");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    Must(SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits, sizeof limits) != 0,
         "setting the driver's job to end its programs");
    return h;
  }();
  return job;
}

}  // namespace

App::App(const std::wstring& exe, const ScenarioFolder& folder, DWORD startTimeoutMs) {
  const std::wstring copy = folder.Path("Dorvane.exe");
  Must(CopyFileW(exe.c_str(), copy.c_str(), FALSE) != 0, "copying Dorvane.exe");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
  // into the command line, so it gets the string's own buffer.
  std::wstring commandLine = L"\"" + copy + L"\"";
  // Started held, and let go only inside the job that ends it with this driver. Wine answers
  // ERROR_INTERNAL_ERROR, now and then under load, when the new process could not be set up at
  // all; nothing of it exists then, and the start is tried again. Each such try is reported, so
  // a run shows how often the excuse was taken.
  BOOL started = FALSE;
  // Only ERROR_INTERNAL_ERROR leads to another try; a success or any other error leaves the loop
  // at once, and a third failure ends it with `started` still FALSE.
  for (int attempt = 1; attempt <= 3 && !started; ++attempt) {
    started = CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                             CREATE_SUSPENDED, nullptr, folder.Dir().c_str(), &startup, &process_);
    if (started) break;
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR) break;
    std::printf("starting Dorvane.exe: try %d of 3 failed with ERROR_INTERNAL_ERROR\n", attempt);
    std::fflush(stdout);
    // The printing may have changed the last error, so CreateProcessW's own is put back for
    // whoever reads it after the loop.
    SetLastError(error);
  }
  Must(started != FALSE, "starting Dorvane.exe");
  pid_ = process_.dwProcessId;
  if (!AssignProcessToJobObject(DriverJob(), process_.hProcess)) {
    // The text is made before Kill, whose own system calls could replace the last error.
    const std::string failure = LastErrorText("putting the program into the driver's job");
    // The destructor does not run for an object whose constructor throws, so the process, still
    // suspended here, has to be ended by hand.
    Kill();
    throw DriverError(failure);
  }
  ResumeThread(process_.hThread);
  if (g_requiredMachine != 0) {
    const WORD machine = ProcessMachine(process_.hProcess);
    if (machine != g_requiredMachine) {
      Kill();
      throw DriverError("the program started as a " + MachineName(machine) + " image, not " +
                        MachineName(g_requiredMachine));
    }
  }
  ++g_programsStarted;
  // The result is not looked at: this only passes the time until the program is likely ready, and
  // the polling below decides.
  WaitForInputIdle(process_.hProcess, Deadline(10000));
  HWND main = nullptr;
  bool found = WaitUntil(
      [&] {
        main = FindProcessWindow(pid_, L"TForm1");
        // The end of the process also ends the wait, so a crash at start is reported at once and
        // not after the whole timeout. The test that follows tells the two outcomes apart.
        return (main != nullptr && IsWindowVisible(main)) || !Running();
      },
      startTimeoutMs);
  if (!found || !Running()) {
    DWORD code = 0;
    // Read before Kill, which would turn the code into 99. STILL_ACTIVE is taken to mean that the
    // program lived but showed no window.
    GetExitCodeProcess(process_.hProcess, &code);
    Kill();
    throw DriverError(code == STILL_ACTIVE
                          ? "no visible TForm1 window of the program within " +
                                std::to_string(Deadline(startTimeoutMs) / 1000) + " s"
                          : "the program ended at start with code " + std::to_string(code));
  }
  main_ = main;
}

App::~App() {
  // Kill waits on the process handle, so it has to come before the handles are closed.
  Kill();
  if (process_.hProcess) CloseHandle(process_.hProcess);
  if (process_.hThread) CloseHandle(process_.hThread);
}

// A process handle is signalled once the process has ended; with a zero timeout this only asks and
// does not wait.
bool App::Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

bool App::WaitExit(DWORD timeoutMs) const {
  return WaitForSingleObject(process_.hProcess, Deadline(timeoutMs)) == WAIT_OBJECT_0;
}

void App::Kill() {
  if (process_.hProcess && Running()) {
    // TerminateProcess returns before the process is gone, so it gets up to 5 s to go, with no
    // error if that runs out. For a program that has already ended, Kill does nothing.
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 5000);
  }
}

HWND App::Control(int id) const {
  FindChild find{id, nullptr};
  EnumChildWindows(main_, FindChildProc, reinterpret_cast<LPARAM>(&find));
  if (!find.found) throw DriverError("no control with id " + std::to_string(id));
  return find.found;
}

std::wstring App::Text(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, Deadline(5000), &length))
    throw DriverError("the program did not answer WM_GETTEXTLENGTH");
  // One character more than the length, for the terminating null. The system carries WM_GETTEXT's
  // buffer across processes, so unlike in RemoteRect a buffer of the driver's own will do.
  std::wstring text(length + 1, L'\0');
  const LRESULT got = SendWaiting(hwnd, WM_GETTEXT, length + 1,
                                  reinterpret_cast<LPARAM>(text.data()), "WM_GETTEXT", 5000);
  // The text may change between the two messages, so the smaller of the two answers counts: a
  // shorter text leaves no nulls at its end, and a longer one is cut to the first length.
  text.resize(std::min(static_cast<size_t>(got), static_cast<size_t>(length)));
  return text;
}

std::wstring App::Text(int id) const { return Text(Control(id)); }

std::vector<std::wstring> App::Items(int listId) const {
  HWND list = Control(listId);
  LRESULT count = SendWaiting(list, LB_GETCOUNT, 0, 0, "LB_GETCOUNT");
  std::vector<std::wstring> items;
  // LB_ERR is -1, so a failed count gives an empty list.
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendWaiting(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0, "LB_GETTEXTLEN");
    if (length < 0) break;  // the list changed under us; the caller polls again
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    LRESULT got = SendWaiting(list, LB_GETTEXT, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(text.data()), "LB_GETTEXT");
    // An item that vanished after its length was read answers LB_ERR and is kept as an empty
    // string, which holds its place in the list.
    text.resize(got < 0 ? 0 : static_cast<size_t>(got));
    items.push_back(text);
  }
  return items;
}

// Gives LB_ERR, -1, when no item is selected.
int App::Selected(int listId) const {
  return static_cast<int>(SendWaiting(Control(listId), LB_GETCURSEL, 0, 0, "LB_GETCURSEL"));
}

bool App::Enabled(int id) const { return IsWindowEnabled(Control(id)) != 0; }
bool App::Visible(int id) const { return IsWindowVisible(Control(id)) != 0; }
bool App::MainVisible() const { return IsWindowVisible(main_) != 0; }

namespace {

// Toolbar commands arrive from ToolBar1, menu commands from no window.
LPARAM CommandSource(HWND main, int id) {
  // Ids 201 to 205 carry the handle of control 101 in lParam. Any other, such as 200 or 206, gets
  // 0, as a command from a menu does.
  if (id < 201 || id > 205) return 0;
  FindChild find{101, nullptr};
  EnumChildWindows(main, FindChildProc, reinterpret_cast<LPARAM>(&find));
  return reinterpret_cast<LPARAM>(find.found);
}

}  // namespace

LRESULT SendWaiting(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, const std::string& what,
                    DWORD timeoutMs) {
  DWORD_PTR result = 0;
  const DWORD deadline = Deadline(timeoutMs);
  // The return value tells only whether the message was handled in time; the handler's answer
  // arrives in `result`. So an answer of 0 or LB_ERR goes back to the caller and does not throw.
  if (!SendMessageTimeoutW(hwnd, message, wp, lp, SMTO_NORMAL, deadline, &result))
    throw DriverError("the program did not handle " + what + " within " +
                      std::to_string(deadline / 1000) + " s, error " +
                      std::to_string(GetLastError()));
  return static_cast<LRESULT>(result);
}

void App::Command(int id) const {
  Must(PostMessageW(main_, WM_COMMAND, MAKEWPARAM(id, 0), CommandSource(main_, id)) != 0,
       "posting a command");
}

void App::Send(int id) const {
  SendWaiting(main_, WM_COMMAND, MAKEWPARAM(id, 0), CommandSource(main_, id),
              "command " + std::to_string(id));
}

void App::Click(int id) const {
  HWND button = Control(id);
  // A posted message would reach even a button that no user could press, so its state is checked
  // first.
  if (!IsWindowEnabled(button) || !IsWindowVisible(button))
    throw DriverError("button " + std::to_string(id) + " is not enabled and visible");
  Must(PostMessageW(button, BM_CLICK, 0, 0) != 0, "posting BM_CLICK");
}

void App::SetText(int id, const std::wstring& text) const {
  SendWaiting(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), "WM_SETTEXT");
}

void App::PressEnter(int id) const {
  HWND edit = Control(id);
  const UINT scan = MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC);
  // The low 16 bits hold the repeat count, 1, and the scan code starts at bit 16. On key-up bits
  // 30 and 31 are set as well: the key was down and is now released. With scan code 0x1C, down is
  // 0x001C0001 and up is 0xC01C0001.
  const LPARAM down = static_cast<LPARAM>(1 | (scan << 16));
  const LPARAM up = static_cast<LPARAM>(static_cast<DWORD>(1 | (scan << 16) | (3u << 30)));
  // The program's message loop translates the key-down into the Enter character.
  Must(PostMessageW(edit, WM_KEYDOWN, VK_RETURN, down) != 0, "posting WM_KEYDOWN");
  Must(PostMessageW(edit, WM_KEYUP, VK_RETURN, up) != 0, "posting WM_KEYUP");
}

static LPARAM ItemPoint(HWND list, int index) {
  const int height =
      static_cast<int>(SendWaiting(list, LB_GETITEMHEIGHT, 0, 0, "LB_GETITEMHEIGHT"));
  const int top = static_cast<int>(SendWaiting(list, LB_GETTOPINDEX, 0, 0, "LB_GETTOPINDEX"));
  // The vertical middle of the row, in the list's client coordinates. With rows 16 high and item 2
  // at the top, item 5 gives (5 - 2) * 16 + 8 = 56. This takes all rows to be equally high and the
  // item to be in view, as nothing here scrolls the list.
  return PointParam(10, (index - top) * height + height / 2);
}

void App::MouseDownOnItem(int listId, int index) const {
  HWND list = Control(listId);
  const LPARAM at = ItemPoint(list, index);
  SendWaiting(list, WM_LBUTTONDOWN, MK_LBUTTON, at, "WM_LBUTTONDOWN");
  SendWaiting(list, WM_LBUTTONUP, 0, at, "WM_LBUTTONUP");
}

void App::DoubleClickItem(int listId, int index) const {
  HWND list = Control(listId);
  const LPARAM at = ItemPoint(list, index);
  // The order Windows itself delivers: down, up, double-click, up. Posted presses are not paired
  // into a double click by the system, so WM_LBUTTONDBLCLK has to be posted as such.
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
}

void App::Tray(UINT mouseMessage) const {
  // wParam is the icon's id, the same 1 that TrayIconPresent puts in uID, and lParam is the mouse
  // message.
  SendWaiting(main_, ids::kTrayCallbackMessage, 1, static_cast<LPARAM>(mouseMessage),
              "the tray callback");
}

void App::Close() const { Must(PostMessageW(main_, WM_CLOSE, 0, 0) != 0, "posting WM_CLOSE"); }

bool App::TrayIconPresent() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = main_;
  data.uID = 1;
  // The window and uID together name the icon; no flag is set, so no other field is taken as a
  // change.
  data.uFlags = 0;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

RECT App::RemoteRect(HWND control, UINT message, WPARAM wParam) const {
  // For messages such as TB_GETRECT the system passes the pointer on untranslated, so it must be
  // an address in the program's memory, not in the driver's.
  RemoteBuffer remote(pid_, sizeof(RECT));
  // A pattern no control writes, so a buffer the answer never reached cannot pass for one.
  RECT rect{-7777, -7777, -7777, -7777};
  DWORD_PTR answer = 0;
  // Each step runs only if the one before succeeded: pattern in, message answered, rectangle out.
  // An answer of 0 counts as a failure even when it came in time.
  const bool ok =
      remote.Write(&rect, sizeof rect) &&
      SendMessageTimeoutW(control, message, wParam, reinterpret_cast<LPARAM>(remote.Address()),
                          SMTO_NORMAL, Deadline(5000), &answer) &&
      answer && remote.Read(&rect, sizeof rect);
  Must(ok, "a rectangle from the program's memory (message " + std::to_string(message) + ")");
  return rect;
}

void App::Settle() const {
  DWORD_PTR result = 0;
  // Silence is an error only while the process lives; a program that has ended has nothing left to
  // settle.
  if (!SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, Deadline(10000), &result) &&
      Running())
    throw DriverError("the program did not answer within " +
                      std::to_string(Deadline(10000) / 1000) + " s");
}

std::vector<HWND> App::Boxes() const {
  CollectBoxes collect{pid_, main_, {}};
  EnumWindows(CollectBoxesProc, reinterpret_cast<LPARAM>(&collect));
  return collect.found;
}

namespace {

// The box's controls are made right after its frame; let them appear before reading them.
Box DescribeWhenReady(HWND found) {
  Box box;
  // The outcome is not checked: a box that still shows no button when the wait runs out is
  // returned as last described.
  WaitUntil(
      [&] {
        box = DescribeBox(found);
        return !box.buttons.empty();
      },
      2000);
  return box;
}

}  // namespace

Box App::WaitBox(DWORD timeoutMs) const {
  HWND found = nullptr;
  Expect(
      [&] {
        auto boxes = Boxes();
        // Of several open boxes the first one enumerated is taken; WaitBoxTitled is for picking a
        // certain one.
        found = boxes.empty() ? nullptr : boxes.front();
        return found != nullptr;
      },
      "a box of the program", timeoutMs);
  return DescribeWhenReady(found);
}

Box App::WaitBoxTitled(const std::wstring& caption, DWORD timeoutMs) const {
  HWND found = nullptr;
  Expect(
      [&] {
        // Goes through all boxes anew on each pass, so one that opens beside another is found as
        // well. The whole caption must match, case included.
        for (HWND hwnd : Boxes()) {
          if (Text(hwnd) == caption) {
            found = hwnd;
            return true;
          }
        }
        return false;
      },
      "a box titled " + ToAnsi(caption), timeoutMs);
  return DescribeWhenReady(found);
}

void App::Answer(const Box& box, int id) const {
  // The same message a pressed button sends its parent: id and BN_CLICKED in wParam, the button's
  // handle in lParam. It is posted, so a further box opened by the handler does not hold up the
  // driver.
  Must(PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(box.hwnd, id))) != 0,
       "answering a box");
  Expect([&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }, "the box to close");
}

void App::AnswerByText(const Box& box, const std::wstring& caption) const {
  // Looks at direct children only. The class name is compared without case, but the caption must
  // match exactly, including the ampersand of an access key such as "&Yes".
  for (HWND child = GetWindow(box.hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (_wcsicmp(ClassOf(child).c_str(), L"Button") == 0 && Text(child) == caption) {
      Must(PostMessageW(child, BM_CLICK, 0, 0) != 0, "posting BM_CLICK");
      Expect([&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }, "the box to close");
      return;
    }
  }
  throw DriverError("the box has no button " + ToAnsi(caption));
}

void App::SaveAs(const Box& dialog, const std::wstring& path) const {
  constexpr int kFileNameField = 0x47C;
  HWND field = nullptr;
  // The dialog can be visible before its field exists, so the search, through every level of
  // children, is repeated until it succeeds.
  Expect(
      [&] {
        FindChild find{kFileNameField, nullptr};
        EnumChildWindows(dialog.hwnd, FindChildProc, reinterpret_cast<LPARAM>(&find));
        field = find.found;
        return field != nullptr;
      },
      "the save dialog's file name field");
  if (!SendWaiting(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()),
                   "WM_SETTEXT to the file name field", 5000))
    throw DriverError("the save dialog's file name field refused the path");
  // Posted, because handling it may open another box. If the dialog stays open, for example over a
  // question of its own, the wait below fails.
  Must(PostMessageW(dialog.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0) != 0,
       "confirming the save dialog");
  Expect([&] { return !IsWindow(dialog.hwnd) || !IsWindowVisible(dialog.hwnd); },
         "the save dialog to close");
}

void LoadIntoProgram(const App& app, const std::wstring& loader, const std::wstring& library) {
  std::wstring commandLine =
      L"\"" + loader + L"\" " + std::to_wstring(app.Pid()) + L" \"" + library + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(loader.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    throw DriverError("cannot start " + ToUtf8(loader) + ", error " +
                      std::to_string(GetLastError()));
  // The initial value is not 0, so a loader that outlasts the wait is ended and still reported as
  // a failure, with STILL_ACTIVE, 259, as its code.
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, Deadline(60000)) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  else
    TerminateProcess(process.hProcess, 99);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (code != 0)
    throw DriverError("the program did not load " + ToUtf8(library) + " (loader code " +
                      std::to_string(code) + ")");
}

std::wstring HelpersBeside(const std::wstring& exe) {
  // TREE\src\app\Dorvane.exe -> TREE\tests\e2e
  std::wstring tree = exe;
  // Each pass cuts off the last part of the path: TREE\src\app, TREE\src, TREE. With no separator
  // left, find_last_of gives npos and the string stays whole.
  for (int up = 0; up < 3; ++up) tree = tree.substr(0, tree.find_last_of(L"\\/"));
  return tree + L"\\tests\\e2e";
}

}  // namespace dorvane::e2e
