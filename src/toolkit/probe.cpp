#include "probe.h"

#include <wininet.h>

#include <atomic>

#include "application.h"
#include "system_error.h"
#include "system_library.h"
#include "text.h"

namespace dorvane {

namespace {

// https://learn.microsoft.com/windows/win32/api/wininet/nf-wininet-internetcheckconnectionw
using CheckConnection = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD);

// WinINet is loaded here, from the system folder, not imported: an import is looked for in the
// program's own folder before any code runs, and from Windows 10 on wininet.dll is not among the
// libraries Windows always takes from the system folder. A static's start is safe on any thread.
CheckConnection InternetCheck() {
  static const auto check = []() -> CheckConnection {
    HMODULE wininet = LoadSystemLibrary(L"wininet.dll");
    // Through a generic function pointer: a direct cast between unrelated function types warns.
    return wininet ? reinterpret_cast<CheckConnection>(reinterpret_cast<void (*)()>(
                         GetProcAddress(wininet, "InternetCheckConnectionW")))
                   : nullptr;
  }();
  return check;
}

std::atomic<ConnectionCheck> connectionCheck{&SystemConnectionCheck};

// The wait dispatches everything but the user's input: a message Windows, a screen reader or a
// second start sends or posts, a timer tick and a paint.
constexpr UINT kAnswered = QS_SENDMESSAGE | QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER | QS_PAINT;
constexpr UINT kAnsweredPeek = PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE | PM_QS_PAINT;
// Well inside the 5 s after which Windows calls a window that peeks at nothing hung.
constexpr DWORD kPeekEveryMs = 500;

// The one worker thread. It is made at the first probe and lives as long as the process; it is
// never destroyed, so a process that ends while the worker is still inside WinINet leaves it
// nothing freed under its feet.
class Worker {
 public:
  Worker()
      : ask_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        answered_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    HANDLE thread = CreateThread(nullptr, 0, &Worker::Run, this, 0, nullptr);
    if (!ask_ || !answered_ || !thread) throw AppError(SystemErrorText(GetLastError()));
    CloseHandle(thread);
  }

  // Starts the test of `url`; Answered() is signalled when it is done.
  void Ask(std::wstring url) {
    url_ = std::move(url);
    SetEvent(ask_);
  }
  HANDLE Answered() const { return answered_; }
  bool Result() const { return result_; }

 private:
  static DWORD WINAPI Run(void* self) {
    auto& worker = *static_cast<Worker*>(self);
    for (;;) {
      WaitForSingleObject(worker.ask_, INFINITE);
      // The event orders the two threads' reads and writes of url_ and result_.
      worker.result_ = connectionCheck.load()(worker.url_.c_str());
      SetEvent(worker.answered_);
    }
  }

  HANDLE ask_;
  HANDLE answered_;
  std::wstring url_;
  bool result_ = false;
};

Worker& TheWorker() {
  static Worker* worker = new Worker;
  return *worker;
}

// True while a probe on the window's thread waits for the worker.
bool waiting = false;

void WaitAnswering(HANDLE answered) {
  bool quit = false;
  int quitCode = 0;
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &answered, kPeekEveryMs, kAnswered, 0);
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_FAILED) throw AppError(SystemErrorText(GetLastError()));
    // A message came, or half a second passed: the peek itself tells Windows the thread
    // answers.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | kAnsweredPeek)) {
      if (msg.message == WM_QUIT) {
        // Meant for the message loop, which gets it back once the pass is over.
        quit = true;
        quitCode = static_cast<int>(msg.wParam);
        continue;
      }
      Application::Instance().Dispatch(msg);
    }
  }
  if (quit) PostQuitMessage(quitCode);
}

}  // namespace

bool SystemConnectionCheck(const wchar_t* url) {
  // Every Windows has WinINet; without it no address can be reached.
  const CheckConnection check = InternetCheck();
  if (!check) return false;
  // An empty entry is "", never null: WinINet answers a null pointer with TRUE.
  return check(url, FLAG_ICC_FORCE_CONNECTION, 0) != FALSE;
}

void SetConnectionCheck(ConnectionCheck check) {
  connectionCheck = check ? check : &SystemConnectionCheck;
}

bool Win32Probe::Check(const std::string& url) {
  // The address goes as the characters it holds, so a host outside ASCII is the one the user
  // typed whatever the system's code page.
  std::wstring wide = Wide(url);
  // The window keeps a pass from starting inside a pass; should anything else probe from inside
  // the wait, it waits here on this thread rather than hand the busy worker a second address.
  if (waiting) return connectionCheck.load()(wide.c_str());
  Worker& worker = TheWorker();
  worker.Ask(std::move(wide));
  waiting = true;
  try {
    WaitAnswering(worker.Answered());
  } catch (...) {
    // The worker's answer still comes; the next probe would take it for its own.
    WaitForSingleObject(worker.Answered(), INFINITE);
    waiting = false;
    throw;
  }
  waiting = false;
  return worker.Result();
}

void EndProcessNow(UINT code) {
  // The worker may be inside InternetCheckConnectionW for many seconds more. ExitProcess would
  // stop it wherever it is and then run WinINet's and every other library's detach, which may
  // wait for a lock the stopped worker held. TerminateProcess runs nothing of the process: the
  // system closes its handles and sockets, and the files were saved and closed before this.
  TerminateProcess(GetCurrentProcess(), code);
  // TerminateProcess on the own process does not return; should it fail, the process still ends.
  ExitProcess(code);
}

}  // namespace dorvane
