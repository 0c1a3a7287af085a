#include "driver.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>

namespace dorvane::e2e {

namespace {

constexpr UINT kCodePage = 936;
constexpr UINT kTrayCallback = 0x0401;  // WM_USER + 1, the icon's callback message

std::string LastErrorText(const std::string& what) {
  return what + " failed, error " + std::to_string(GetLastError());
}

std::wstring ClassOf(HWND hwnd) { return ClassName(hwnd); }

struct WindowSearch {
  DWORD pid;
  const std::wstring* className;
  HWND found;
};

// A plain function, not a lambda: on i686 the callback must be stdcall.
BOOL CALLBACK FindProcessWindowProc(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != search->pid || ClassOf(hwnd) != *search->className) return TRUE;
  search->found = hwnd;
  return FALSE;
}

void Must(bool ok, const std::string& what) {
  if (!ok) throw DriverError(LastErrorText(what));
}

LPARAM PointParam(int x, int y) { return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(x, y))); }

}  // namespace

std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(kCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(kCodePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::vector<std::string> ToAnsi(const std::vector<std::wstring>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(ToAnsi(line));
  return out;
}

static std::wstring Widen(UINT codePage, const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t name[128] = {};
  GetClassNameW(hwnd, name, 128);
  return name;
}

HWND FindProcessWindow(DWORD pid, const std::wstring& className) {
  WindowSearch search{pid, &className, nullptr};
  EnumWindows(FindProcessWindowProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring FromAnsi(const std::string& text) { return Widen(kCodePage, text); }
std::wstring FromUtf8(const std::string& text) { return Widen(CP_UTF8, text); }

std::wstring WindowsPath(const std::string& path) {
  std::wstring out = FromUtf8(path);
  // Wine maps drive Z: to the Unix root.
  if (!out.empty() && out[0] == L'/') out = L"Z:" + out;
  for (auto& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

namespace {
DWORD g_deadlineScale = 1;
DWORD g_testTimeLimitS = 0;
// What a test still needs after its longest wait ran out: to end the program and report.
constexpr DWORD kReportMarginMs = 10000;
}  // namespace

void SetDeadlineScale(DWORD scale) { g_deadlineScale = scale ? scale : 1; }

void SetTestTimeLimit(DWORD seconds) { g_testTimeLimitS = seconds; }

DWORD Deadline(DWORD timeoutMs) {
  const ULONGLONG scaled = static_cast<ULONGLONG>(timeoutMs) * g_deadlineScale;
  if (g_testTimeLimitS != 0 && scaled + kReportMarginMs > g_testTimeLimitS * 1000ull)
    throw DriverError("a wait of " + std::to_string(scaled / 1000) +
                      " s cannot end before the test's time-out of " +
                      std::to_string(g_testTimeLimitS) + " s");
  return static_cast<DWORD>(scaled);
}

WORD ExecutableMachine(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  IMAGE_DOS_HEADER dos{};
  IMAGE_FILE_HEADER header{};
  DWORD signature = 0;
  DWORD got = 0;
  WORD machine = 0;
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
  const auto isWow64Process2 = reinterpret_cast<IsWow64Process2Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
  USHORT processMachine = 0, nativeMachine = 0;
  if (isWow64Process2 && isWow64Process2(process, &processMachine, &nativeMachine))
    return processMachine != IMAGE_FILE_MACHINE_UNKNOWN ? processMachine : nativeMachine;
  BOOL wow64 = FALSE;
  if (!IsWow64Process(process, &wow64)) return 0;
  if (wow64) return IMAGE_FILE_MACHINE_I386;
  return sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
}

namespace {
WORD g_requiredMachine = 0;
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

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + Deadline(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= end) return done();
    Sleep(15);
  }
}

void Expect(const std::function<bool()>& done, const std::string& what, DWORD timeoutMs) {
  if (!WaitUntil(done, timeoutMs)) throw DriverError("timed out waiting for " + what);
}

// ---------------------------------------------------------------------------------------------
// Loopback responder

namespace {

struct WinsockUp {
  WinsockUp() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw DriverError("WSAStartup failed");
  }
};

void EnsureWinsock() { static WinsockUp up; }

}  // namespace

SOCKET ListenOnLoopback(unsigned short port, unsigned short* bound, int backlog) {
  EnsureWinsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw DriverError("socket failed");
  // Listening again on the port just closed must not wait for old connections to time out.
  BOOL reuse = TRUE;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, backlog) != 0) {
    int error = WSAGetLastError();
    closesocket(s);
    throw DriverError("cannot listen on 127.0.0.1:" + std::to_string(port) + ", error " +
                      std::to_string(error));
  }
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  *bound = ntohs(addr.sin_port);
  return s;
}

std::string LoopbackUrl(unsigned short port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

HttpResponder::HttpResponder() { Start(); }

HttpResponder::~HttpResponder() { Stop(); }

void HttpResponder::Start() {
  if (listener_ != INVALID_SOCKET) return;
  listener_ = ListenOnLoopback(port_, &port_);
  stop_ = false;
  SOCKET listener = listener_;
  thread_ = std::thread([this, listener] { Serve(listener); });
}

void HttpResponder::Stop() {
  if (listener_ == INVALID_SOCKET) return;
  // Closing a socket does not reliably wake a thread blocked in accept() under Wine, so the
  // thread polls and the socket is closed only after it has gone.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  closesocket(listener_);
  listener_ = INVALID_SOCKET;
}

std::string HttpResponder::Url() const { return LoopbackUrl(port_); }

void HttpResponder::Serve(SOCKET listener) {
  static const char kReply[] =
      "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: "
      "close\r\n\r\nOK";
  while (!stop_) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval wait{0, 20000};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) continue;
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    // A connection test sends nothing; a browser sends a request. Answer either without
    // waiting long for bytes that may never come.
    DWORD patience = 200;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience),
               sizeof patience);
    char buffer[2048];
    recv(client, buffer, sizeof buffer, 0);
    send(client, kReply, static_cast<int>(sizeof kReply - 1), 0);
    shutdown(client, SD_BOTH);
    closesocket(client);
  }
}

std::vector<unsigned short> ClosedLoopbackPorts(int count) {
  std::vector<SOCKET> held;
  std::vector<unsigned short> ports;
  for (int i = 0; i < count; ++i) {
    unsigned short port = 0;
    held.push_back(ListenOnLoopback(0, &port));
    ports.push_back(port);
  }
  for (SOCKET s : held) closesocket(s);
  return ports;
}

unsigned short ClosedLoopbackPort() { return ClosedLoopbackPorts(1).front(); }

std::string ClosedLoopbackUrl() { return LoopbackUrl(ClosedLoopbackPort()); }

// ---------------------------------------------------------------------------------------------
// Scenario folder

namespace {

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = dir + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

void MakeDirs(const std::wstring& dir) {
  for (size_t i = 3; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == L'\\') CreateDirectoryW(dir.substr(0, i).c_str(), nullptr);
  }
}

}  // namespace

ScenarioFolder::ScenarioFolder(const std::wstring& root, const std::string& name)
    : dir_(root + L"\\" + FromUtf8(name)) {
  RemoveTree(dir_);
  MakeDirs(dir_);
  Must(GetFileAttributesW(dir_.c_str()) != INVALID_FILE_ATTRIBUTES, "creating the scenario folder");
}

std::wstring ScenarioFolder::Path(const std::string& name) const {
  return dir_ + L"\\" + FromUtf8(name);
}

void ScenarioFolder::Write(const std::string& name, const std::string& bytes) const {
  HANDLE h = CreateFileW(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  Must(h != INVALID_HANDLE_VALUE, "creating " + name);
  DWORD written = 0;
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  CloseHandle(h);
  Must(ok, "writing " + name);
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

std::optional<std::string> ScenarioFolder::Read(const std::string& name) const {
  return ReadWholeFile(Path(name));
}

bool ScenarioFolder::Exists(const std::string& name) const {
  return GetFileAttributesW(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ScenarioFolder::MakeDirectory(const std::string& name) const {
  Must(CreateDirectoryW(Path(name).c_str(), nullptr), "creating folder " + name);
}

void ScenarioFolder::RemoveDirectory(const std::string& name) const { RemoveTree(Path(name)); }

// ---------------------------------------------------------------------------------------------
// Boxes

bool Box::HasButton(int id) const {
  for (const auto& b : buttons)
    if (b.id == id) return true;
  return false;
}

Box DescribeBox(HWND hwnd) {
  Box box;
  box.hwnd = hwnd;
  box.className = ClassOf(hwnd);
  box.caption = App::Text(hwnd);
  std::wstring longest;
  std::wstring messageText;
  bool haveMessage = false;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::wstring cls = ClassOf(child);
    int id = GetDlgCtrlID(child);
    if (_wcsicmp(cls.c_str(), L"Static") == 0) {
      LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
      if ((style & SS_TYPEMASK) == SS_ICON) {
        if (SendWaiting(child, STM_GETICON, 0, 0, "STM_GETICON", 5000) != 0 &&
            IsWindowVisible(child))
          box.hasIcon = true;
        continue;
      }
      std::wstring text = App::Text(child);
      if (id == 0xFFFF) {
        messageText = text;
        haveMessage = true;
      }
      if (text.size() > longest.size()) longest = text;
    } else if (_wcsicmp(cls.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
      box.buttons.push_back({id, App::Text(child)});
    }
  }
  box.text = haveMessage ? messageText : longest;
  return box;
}

// ---------------------------------------------------------------------------------------------
// The program

namespace {

struct FindChild {
  int id;
  HWND found;
};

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
  static HANDLE job = [] {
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
  std::wstring commandLine = L"\"" + copy + L"\"";
  // Started held, and let go only inside the job that ends it with this driver.
  Must(CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                      nullptr, folder.Dir().c_str(), &startup, &process_) != 0,
       "starting Dorvane.exe");
  pid_ = process_.dwProcessId;
  if (!AssignProcessToJobObject(DriverJob(), process_.hProcess)) {
    const std::string failure = LastErrorText("putting the program into the driver's job");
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
  WaitForInputIdle(process_.hProcess, Deadline(10000));
  HWND main = nullptr;
  bool found = WaitUntil(
      [&] {
        main = FindProcessWindow(pid_, L"TForm1");
        return (main != nullptr && IsWindowVisible(main)) || !Running();
      },
      startTimeoutMs);
  if (!found || !Running()) {
    DWORD code = 0;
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
  Kill();
  if (process_.hProcess) CloseHandle(process_.hProcess);
  if (process_.hThread) CloseHandle(process_.hThread);
}

bool App::Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

bool App::WaitExit(DWORD timeoutMs) const {
  return WaitForSingleObject(process_.hProcess, Deadline(timeoutMs)) == WAIT_OBJECT_0;
}

void App::Kill() {
  if (process_.hProcess && Running()) {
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
  std::wstring text(length + 1, L'\0');
  const LRESULT got = SendWaiting(hwnd, WM_GETTEXT, length + 1,
                                  reinterpret_cast<LPARAM>(text.data()), "WM_GETTEXT", 5000);
  text.resize(std::min(static_cast<size_t>(got), static_cast<size_t>(length)));
  return text;
}

std::wstring App::Text(int id) const { return Text(Control(id)); }

std::vector<std::wstring> App::Items(int listId) const {
  HWND list = Control(listId);
  LRESULT count = SendWaiting(list, LB_GETCOUNT, 0, 0, "LB_GETCOUNT");
  std::vector<std::wstring> items;
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendWaiting(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0, "LB_GETTEXTLEN");
    if (length < 0) break;  // the list changed under us; the caller polls again
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    LRESULT got = SendWaiting(list, LB_GETTEXT, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(text.data()), "LB_GETTEXT");
    text.resize(got < 0 ? 0 : static_cast<size_t>(got));
    items.push_back(text);
  }
  return items;
}

int App::Selected(int listId) const {
  return static_cast<int>(SendWaiting(Control(listId), LB_GETCURSEL, 0, 0, "LB_GETCURSEL"));
}

bool App::Enabled(int id) const { return IsWindowEnabled(Control(id)) != 0; }
bool App::Visible(int id) const { return IsWindowVisible(Control(id)) != 0; }
bool App::MainVisible() const { return IsWindowVisible(main_) != 0; }

namespace {

// Toolbar commands arrive from ToolBar1, menu commands from no window.
LPARAM CommandSource(HWND main, int id) {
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
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
}

void App::Tray(UINT mouseMessage) const {
  SendWaiting(main_, kTrayCallback, 1, static_cast<LPARAM>(mouseMessage), "the tray callback");
}

void App::Close() const { Must(PostMessageW(main_, WM_CLOSE, 0, 0) != 0, "posting WM_CLOSE"); }

bool App::TrayIconPresent() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = main_;
  data.uID = 1;
  data.uFlags = 0;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

namespace {

// Runs `work` on a thread of its own and waits at most `timeoutMs` for it to end; false when it
// had not. A thread left behind ends with its request or with this process, so `work` holds
// everything it touches itself.
bool EndsWithin(std::function<void()> work, DWORD timeoutMs) {
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE signal = nullptr;
  if (!ended || !DuplicateHandle(GetCurrentProcess(), ended, GetCurrentProcess(), &signal, 0, FALSE,
                                 DUPLICATE_SAME_ACCESS)) {
    if (ended) CloseHandle(ended);
    throw DriverError(LastErrorText("an event for a bounded request"));
  }
  std::thread([work = std::move(work), signal] {
    work();
    SetEvent(signal);
    CloseHandle(signal);
  }).detach();
  const bool done = WaitForSingleObject(ended, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(ended);
  return done;
}

constexpr DWORD kRemoteAccess = PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE;

}  // namespace

RemoteBuffer::RemoteBuffer(DWORD pid, SIZE_T size) : pid_(pid) {
  const DWORD timeoutMs = Deadline(8000);
  process_ = OpenProcess(kRemoteAccess, FALSE, pid);
  Must(process_ != nullptr, "opening the program's process");
  for (int attempt = 1; attempt <= 2 && !address_; ++attempt) {
    auto made = std::make_shared<std::atomic<void*>>(nullptr);
    const bool answered = EndsWithin(
        [pid, size, made] {
          HANDLE process = OpenProcess(kRemoteAccess, FALSE, pid);
          if (!process) return;
          made->store(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
          CloseHandle(process);
        },
        timeoutMs);
    address_ = made->load();
    if (!answered) {
      std::fprintf(stderr,
                   "driver: Wine did not run a memory request in the program within %u s "
                   "(attempt %d of 2)\n",
                   static_cast<unsigned>(timeoutMs / 1000), attempt);
    }
  }
  if (!address_) {
    CloseHandle(process_);
    throw DriverError("no memory could be made in the program's address space");
  }
}

RemoteBuffer::~RemoteBuffer() {
  void* const address = address_;
  const DWORD pid = pid_;
  // The program ends with its test in any case; a release that does not come back is left.
  try {
    EndsWithin(
        [pid, address] {
          HANDLE process = OpenProcess(PROCESS_VM_OPERATION, FALSE, pid);
          if (!process) return;
          VirtualFreeEx(process, address, 0, MEM_RELEASE);
          CloseHandle(process);
        },
        Deadline(8000));
  } catch (const DriverError&) {
  }
  CloseHandle(process_);
}

bool RemoteBuffer::Read(void* into, SIZE_T size) const {
  SIZE_T done = 0;
  return ReadProcessMemory(process_, address_, into, size, &done) && done == size;
}

bool RemoteBuffer::Write(const void* from, SIZE_T size) const {
  SIZE_T done = 0;
  return WriteProcessMemory(process_, address_, from, size, &done) && done == size;
}

RECT App::RemoteRect(HWND control, UINT message, WPARAM wParam) const {
  RemoteBuffer remote(pid_, sizeof(RECT));
  // A pattern no control writes, so a buffer the answer never reached cannot pass for one.
  RECT rect{-7777, -7777, -7777, -7777};
  DWORD_PTR answer = 0;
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

Box App::WaitBox(DWORD timeoutMs) const {
  HWND found = nullptr;
  Expect(
      [&] {
        auto boxes = Boxes();
        found = boxes.empty() ? nullptr : boxes.front();
        return found != nullptr;
      },
      "a box of the program", timeoutMs);
  // The box's controls are made right after its frame; let them appear before reading them.
  Box box;
  WaitUntil(
      [&] {
        box = DescribeBox(found);
        return !box.buttons.empty();
      },
      2000);
  return box;
}

Box App::WaitBoxTitled(const std::wstring& caption, DWORD timeoutMs) const {
  HWND found = nullptr;
  Expect(
      [&] {
        for (HWND hwnd : Boxes()) {
          if (Text(hwnd) == caption) {
            found = hwnd;
            return true;
          }
        }
        return false;
      },
      "a box titled " + ToAnsi(caption), timeoutMs);
  Box box;
  WaitUntil(
      [&] {
        box = DescribeBox(found);
        return !box.buttons.empty();
      },
      2000);
  return box;
}

void App::Answer(const Box& box, int id) const {
  Must(PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(box.hwnd, id))) != 0,
       "answering a box");
  Expect([&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }, "the box to close");
}

void App::AnswerByText(const Box& box, const std::wstring& caption) const {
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

// ---------------------------------------------------------------------------------------------
// Log lines and files

static ULONGLONG Seconds(const SYSTEMTIME& t) {
  FILETIME f;
  if (!SystemTimeToFileTime(&t, &f)) return 0;
  return ((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000000u;
}

bool IsLogLine(const std::wstring& line, const std::wstring& event, const SYSTEMTIME& now) {
  // yyyy/M/d and H:mm:ss: no leading zero on the month, the day or the hour.
  static const std::wregex stamp(
      LR"(^(\d{4})/(1[0-2]|[1-9])/(3[01]|[12]\d|[1-9])(?: (2[0-3]|1\d|\d):([0-5]\d):([0-5]\d))?(?=: ))");
  std::wsmatch m;
  if (!std::regex_search(line, m, stamp)) return false;
  if (line.substr(static_cast<size_t>(m.length(0))) != event) return false;
  SYSTEMTIME at{};
  auto field = [&](size_t i) {
    return static_cast<WORD>(m[i].matched ? std::stoi(m[i].str()) : 0);
  };
  at.wYear = field(1);
  at.wMonth = field(2);
  at.wDay = field(3);
  at.wHour = field(4);
  at.wMinute = field(5);
  at.wSecond = field(6);
  // A time of 0:00:00 is written as the date alone, so a time given must not be midnight.
  if (m[4].matched && at.wHour == 0 && at.wMinute == 0 && at.wSecond == 0) return false;
  // The stamp is the local time of the line's making: a few seconds ago at most.
  const ULONGLONG stamped = Seconds(at), current = Seconds(now);
  if (stamped == 0) return false;
  return (stamped > current ? stamped - current : current - stamped) <= 120;
}

bool IsLogLine(const std::wstring& line, const std::wstring& event) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return IsLogLine(line, event, now);
}

bool IsLogLine(const std::string& ansiLine, const std::string& ansiEvent) {
  return IsLogLine(FromAnsi(ansiLine), FromAnsi(ansiEvent));
}

std::optional<std::vector<std::string>> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) return std::nullopt;  // last line without its CR LF
    std::string line = bytes.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace dorvane::e2e
