// One running copy per program folder. The copies of a folder share its three files, and two
// copies would each keep lists of their own and write them over the other's at exit; a later
// start in the folder shows the running copy's window instead and ends.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane {

// The folder of the executable at `modulePath` as the system compares file names: its long
// form, upper-cased by the invariant locale's table, with no "\\?\" prefix; it ends with a
// backslash. Empty when `modulePath` names no folder.
std::wstring FolderKey(const std::wstring& modulePath);
// The name of the guard of that folder in the session's namespace: one for every path that
// reaches the folder (by the folder's identity on its volume; by FolderKey where the system
// cannot give that), short enough for any kernel object, whatever the length of the path.
std::wstring InstanceGuardName(const std::wstring& modulePath);
// The name of the guard every session of the machine sees, held by the copy that runs in the
// folder: a copy started in another session (another user signed in, fast user switching) uses
// the same three files, but its window cannot be shown here. Where Windows keeps each user's
// own copies of the files (VirtualStore), the name is the user's too.
std::wstring EverySessionGuardName(const std::wstring& modulePath);
// Sent to the running copy's main window by a later start in its folder: show yourself.
UINT HandOverMessage();
// What the main window answers the hand-over with once it has shown itself. Any other outcome
// (no answer in time, a window that went meanwhile because its copy is ending) hands nothing
// over, and the later start waits for the guard instead.
inline constexpr LRESULT kHandedOver = 0x446F72;

class InstanceGuard {
 public:
  // Asks for the guard of the folder of `modulePath`. The system ends the guard with the
  // process that holds it, so a copy that crashed or was killed leaves none behind.
  // `unansweredWaitMs` is how long a published window may leave the hand-over unanswered
  // before a later start gives up.
  explicit InstanceGuard(const std::wstring& modulePath, DWORD unansweredWaitMs = 60000);
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // False when this copy may run: it holds the guards, or none could be made (the program
  // then runs as it would without one). True when another copy of the folder runs and has
  // shown its window, runs in another session, or runs with rights that keep this user out
  // of its guard: this one is to end without touching anything. A copy still starting is
  // waited for until its window answers, for a minute at most; one that ends meanwhile (its
  // exit was under way) leaves the guard to this copy.
  bool HandOver();
  // The main window later starts hand over to, once it exists.
  void Publish(HWND window);
  // True when HandOver gave up: the running copy's window did not answer for a minute, or was
  // not made within a minute. The start then says so before it ends.
  bool GaveUp() const { return gaveUp_; }
  // True when HandOver gave up because the running copy made no window within that minute.
  bool WindowNeverShown() const { return windowNeverShown_; }
  // True when the folder's guard is there but this user may not open it: a copy started as
  // administrator, or by another user, runs in this session. The start says so before it ends.
  bool ShutOut() const { return shutOut_; }
  // How many times HandOver has looked for the running copy's window so far; another thread
  // may read it while HandOver waits.
  LONG Polls() const { return polls_; }
  // True when HandOver found the folder's copy running in another session: the start then says
  // so before it ends.
  bool InAnotherSession() const { return inAnotherSession_; }

 private:
  bool Take(DWORD waitMs);
  // Waits for this session's guard, handing over to the session's running copy meanwhile. True
  // when it handed over or gave up; false when this copy holds the guard.
  bool HandedOverInSession();
  // True when this copy holds the guard of every session, or no such guard can be had.
  bool TakeEverySession();

  HANDLE mutex_ = nullptr;
  HANDLE mapping_ = nullptr;
  volatile LONG* window_ = nullptr;  // the running copy's main window, 0 until it is made,
                                     // kLeaving while its exit is under way
  HWND published_ = nullptr;
  DWORD unansweredWaitMs_;
  bool held_ = false;
  bool gaveUp_ = false;
  bool windowNeverShown_ = false;
  bool shutOut_ = false;
  volatile LONG polls_ = 0;
  std::wstring everySessionName_;
  HANDLE everySession_ = nullptr;
  bool everySessionHeld_ = false;
  bool inAnotherSession_ = false;

  friend void AnnounceLeaving(bool leaving);
};

// Tells later starts in this folder that this copy's exit is under way (true), so they wait for
// it to end rather than hand over to a window that is going; or that it runs on after all
// (false: a save failed). Does nothing where this copy holds no guard.
void AnnounceLeaving(bool leaving);

// What a later start says when the running copy's window has not answered for a minute.
inline constexpr wchar_t kNoAnswerText[] =
    L"Dorvane网络通行检查软件已经在运行，但它的窗口一分钟内没有响应，所以这次启动没有继续。\n\n"
    L"请稍候再启动一次；如果仍然如此，请在任务管理器中结束 Dorvane.exe 后再启动。";

// What a later start says when the running copy has made no window for a minute.
inline constexpr wchar_t kNoWindowText[] =
    L"Dorvane网络通行检查软件已经在运行，但它一分钟内没有打开它的窗口（它可能在等待您回答一个提示框"
    L"），"
    L"所以这次启动没有继续。\n\n"
    L"请先回答那个提示框，或稍候再启动一次；如果仍然如此，请在任务管理器中结束 Dorvane.exe "
    L"后再启动。";

// What a later start says when the folder's copy runs with rights that keep this user out.
inline constexpr wchar_t kShutOutText[] =
    L"Dorvane网络通行检查软件已经在运行：它是以管理员身份或由另一个用户启动的，这次启动无权与它联系"
    L"。"
    L"它使用这个文件夹中的同一组文件，所以这次启动没有继续。\n\n"
    L"请在它的窗口中使用它；如果要以您自己的身份使用，请先退出它，再启动一次。";

// What a later start says when the folder's copy runs in another session.
inline constexpr wchar_t kOtherSessionText[] =
    L"Dorvane网络通行检查软件已经在这台电脑的另一个用户会话中运行，它使用这个文件夹中的同一组文件，"
    L"所以这次启动没有继续。\n\n"
    L"请切换到那个会话中使用它；如果要在这里使用，请先在那个会话中退出它，再启动一次。";

}  // namespace dorvane
