#include "single_instance.h"

#include <sddl.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "paths.h"
#include "sized_text.h"

namespace dorvane {

namespace {

constexpr LONG kLeaving = -1;
InstanceGuard* g_held = nullptr;  // the guard this copy holds
constexpr DWORD kPollMs = 100;
// How long a start waits for a copy of another session to let go of the folder: long enough for
// one on its way out, short enough that a start refused sooner says why.
constexpr DWORD kOtherSessionWaitMs = 5000;
// How long one hand-over waits for its answer. A copy busy with a check pass answers when the
// pass is done; a message that waited in vain is still answered then, and showing the window
// twice does no harm.
constexpr UINT kAnswerWaitMs = 2000;

// The long form of `path`, or nothing when the system cannot give it.
std::wstring AskLongForm(const std::wstring& path) {
  return SizedText(
      [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(path.c_str(), buffer, size); });
}

std::wstring LongForm(const std::wstring& path) {
  // The plain spelling first: not every system takes the prefix here (Wine does not). A path
  // longer than MAX_PATH needs it on Windows.
  const std::wstring plain = ShownPath(path);
  std::wstring result = AskLongForm(plain);
  if (result.empty()) result = AskLongForm(ExtendedLengthPath(plain));
  // A folder the system cannot look into keeps the spelling it was started from.
  return result.empty() ? plain : ShownPath(result);
}

// Windows compares file names through the upcase table of the file system, which no call
// hands out; the invariant locale's upper-casing is the closest the system offers and, unlike
// the user's locale, does not change with the user's language (the Turkish dotted i).
std::wstring UpperCase(const std::wstring& text) {
  if (text.empty()) return text;
  const int length = static_cast<int>(text.size());
  std::wstring upper(text.size(), L'\0');
  if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data(), length, upper.data(), length) !=
      length) {
    return text;
  }
  return upper;
}

// The folder's identity: its volume's serial number and its number on that volume, the same
// through every path that reaches it (a drive letter made with subst, a mapped drive and its
// UNC path, a junction, a link). Empty when the system cannot open the folder or name it so.
// The folder of the executable at `modulePath`, in the extended form the wide calls take at
// any length. Empty when `modulePath` names no folder.
std::wstring FolderPath(const std::wstring& modulePath) {
  const std::size_t cut = modulePath.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return {};
  // Without its last backslash, but a drive's root keeps it ("C:" alone is the drive's current
  // folder).
  std::wstring folder = ShownPath(modulePath.substr(0, cut + 1));
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  if (folder.size() > 1 && folder.back() == L'\\' && folder[folder.size() - 2] != L':')
    folder.pop_back();
  return ExtendedLengthPath(folder);
}

std::wstring FolderIdentity(const std::wstring& modulePath) {
  const std::wstring folder = FolderPath(modulePath);
  if (folder.empty()) return {};
  // No access is asked for, so a folder the user may only run programs from is opened too.
  HANDLE handle =
      CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != FALSE;
  CloseHandle(handle);
  if (!known) return {};
  wchar_t text[32];
  std::swprintf(text, 32, L"%08lx:%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  return text;
}

}  // namespace

std::wstring FolderKey(const std::wstring& modulePath) {
  const std::size_t cut = modulePath.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return {};
  std::wstring folder = LongForm(modulePath.substr(0, cut + 1));
  for (wchar_t& ch : folder) {
    if (ch == L'/') ch = L'\\';
  }
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return UpperCase(folder);
}

namespace {

// The folder's identity where the system gives one, else its path as the system compares
// names. FNV-1a over the key's UTF-16 code units: a kernel object's name is limited in length,
// a folder's path is not.
std::wstring FolderDigits(const std::wstring& modulePath) {
  std::wstring key = FolderIdentity(modulePath);
  if (key.empty()) key = FolderKey(modulePath);
  std::uint64_t hash = 14695981039346656037ull;
  for (wchar_t ch : key) {
    for (int shift = 0; shift < 16; shift += 8) {
      hash ^= (static_cast<std::uint16_t>(ch) >> shift) & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
  wchar_t digits[17];
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

}  // namespace

std::wstring InstanceGuardName(const std::wstring& modulePath) {
  // The session's own namespace: the window a later start hands over to is one of this
  // session's, and so is the shared record of it, which an ordinary user may not make in the
  // namespace every session sees.
  return L"Local\\Dorvane-" + FolderDigits(modulePath);
}

namespace {

// The user's security identifier as text, or nothing when the system cannot give it.
std::wstring UserSid(HANDLE token) {
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size ? size : 1);
  if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
    return {};
  }
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

// True when the user may make files in `folder`, as the system would judge a file's creation.
// Unknown counts as allowed: the files are then taken to be the folder's own.
bool MayCreateFilesIn(HANDLE token, const std::wstring& folder) {
  const SECURITY_INFORMATION parts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  GetFileSecurityW(folder.c_str(), parts, nullptr, 0, &size);
  if (size == 0) return true;
  std::vector<BYTE> descriptor(size);
  if (!GetFileSecurityW(folder.c_str(), parts, descriptor.data(), size, &size)) return true;
  HANDLE asUser = nullptr;
  if (!DuplicateToken(token, SecurityImpersonation, &asUser)) return true;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = TRUE;
  if (!AccessCheck(descriptor.data(), asUser, FILE_ADD_FILE, &mapping, &privileges, &privilegesSize,
                   &granted, &allowed)) {
    allowed = TRUE;
  }
  CloseHandle(asUser);
  return allowed != FALSE;
}

// Whose files the program's three are. A 32-bit program without an execution level in its
// manifest, run by a user who may not make files in its folder (Program Files), has its writes
// redirected by Windows to that user's own VirtualStore: each such user then has files of his
// own, shared by his sessions, and the guard is his. Otherwise the files are the folder's, shared
// by every user. Nothing where the folder's files are everyone's.
std::wstring FilesOwner(const std::wstring& modulePath) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) return {};
  DWORD virtualized = 0;
  DWORD size = 0;
  std::wstring owner;
  if (GetTokenInformation(token, TokenVirtualizationEnabled, &virtualized, sizeof virtualized,
                          &size) &&
      virtualized && !MayCreateFilesIn(token, FolderPath(modulePath))) {
    owner = UserSid(token);
  }
  CloseHandle(token);
  return owner;
}

}  // namespace

std::wstring EverySessionGuardName(const std::wstring& modulePath) {
  std::wstring name = L"Global\\Dorvane-" + FolderDigits(modulePath);
  const std::wstring owner = FilesOwner(modulePath);
  if (!owner.empty()) name += L"-" + owner;
  return name;
}

UINT HandOverMessage() {
  static const UINT message = RegisterWindowMessageW(L"Dorvane.ShowMainWindow");
  return message;
}

InstanceGuard::InstanceGuard(const std::wstring& modulePath, DWORD unansweredWaitMs)
    : unansweredWaitMs_(unansweredWaitMs) {
  if (modulePath.empty()) return;
  everySessionName_ = EverySessionGuardName(modulePath);
  const std::wstring name = InstanceGuardName(modulePath);
  // In its own session's namespace anyone may make an object, so a refusal means the object is
  // there and its access list keeps this user out: a copy started "as administrator" (whose
  // objects only administrators may open) or by another user with runas. That copy runs in
  // this folder all the same; nothing could be handed over to it anyway, since Windows drops a
  // message from a lower integrity level.
  mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!mutex_ && GetLastError() == ERROR_ACCESS_DENIED) shutOut_ = true;
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                (name + L"-window").c_str());
  if (!mapping_ && GetLastError() == ERROR_ACCESS_DENIED) shutOut_ = true;
  if (mapping_) {
    window_ = static_cast<volatile LONG*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
  }
  if (!mutex_ || !window_) {
    // Without both objects nothing can be handed over: the program runs as it would alone.
    if (window_) UnmapViewOfFile(const_cast<LONG*>(window_));
    if (mapping_) CloseHandle(mapping_);
    if (mutex_) CloseHandle(mutex_);
    mutex_ = mapping_ = nullptr;
    window_ = nullptr;
    return;
  }
  Take(0);
}

InstanceGuard::~InstanceGuard() {
  if (g_held == this) g_held = nullptr;
  // The other sessions' guard first: a later start of this session, let in by the session's
  // guard, must find the other one free too.
  if (everySessionHeld_) ReleaseMutex(everySession_);
  if (everySession_) CloseHandle(everySession_);
  if (held_) {
    InterlockedExchange(window_, 0);
    ReleaseMutex(mutex_);
  }
  if (window_) UnmapViewOfFile(const_cast<LONG*>(window_));
  if (mapping_) CloseHandle(mapping_);
  if (mutex_) CloseHandle(mutex_);
}

bool InstanceGuard::Take(DWORD waitMs) {
  // An abandoned guard is one whose copy ended without letting go: it is free.
  const DWORD got = WaitForSingleObject(mutex_, waitMs);
  if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) return false;
  held_ = true;
  // The window of a copy that ended is gone; none is known until this copy makes its own.
  InterlockedExchange(window_, 0);
  return true;
}

bool InstanceGuard::HandOver() {
  if (shutOut_) return true;
  if (!mutex_) return false;
  if (!held_ && HandedOverInSession()) return true;
  if (TakeEverySession()) return false;
  // The copy of another session cannot be shown here. This start lets go of the session's guard
  // before it says so, so that another start meanwhile is not kept waiting behind its box.
  inAnotherSession_ = true;
  held_ = false;
  ReleaseMutex(mutex_);
  return true;
}

bool InstanceGuard::TakeEverySession() {
  everySession_ = CreateMutexW(nullptr, FALSE, everySessionName_.c_str());
  if (!everySession_) {
    if (GetLastError() != ERROR_ACCESS_DENIED) return true;
    // Refused: either the guard is there, made by another user's copy with rights that keep
    // other users out, or this process may make no object in that namespace. Only an open tells
    // the two apart; where no guard is there, the program runs as it would without one.
    everySession_ = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, everySessionName_.c_str());
    if (!everySession_) return GetLastError() != ERROR_ACCESS_DENIED;
  }
  const DWORD got = WaitForSingleObject(everySession_, kOtherSessionWaitMs);
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
    everySessionHeld_ = true;
    return true;
  }
  CloseHandle(everySession_);
  everySession_ = nullptr;
  return false;
}

bool InstanceGuard::HandedOverInSession() {
  DWORD unanswered = 0;
  bool unpublished = false;
  DWORD unpublishedSince = 0;
  for (;;) {
    // Waiting on the guard is the poll's pause, and sees the running copy end.
    if (Take(kPollMs)) return false;
    const LONG published = InterlockedCompareExchange(window_, 0, 0);
    InterlockedIncrement(&polls_);
    // A copy whose window is not made yet may be stuck before it (a box shown while the window
    // is made waits for an answer): after as long as an unanswered window is waited for, the
    // start gives up and says so. One on its way out is waited for without a limit: its guard
    // comes free when it ends, or it publishes its window again.
    if (published == 0) {
      if (!unpublished) {
        unpublished = true;
        unpublishedSince = GetTickCount();
      } else if (GetTickCount() - unpublishedSince > unansweredWaitMs_) {
        gaveUp_ = true;
        windowNeverShown_ = true;
        return true;
      }
      continue;
    }
    unpublished = false;
    auto window = static_cast<HWND>(LongToHandle(published));
    DWORD pid = 0;
    if (published != kLeaving && window && GetWindowThreadProcessId(window, &pid) && pid) {
      const DWORD asked = GetTickCount();
      // The shell let this start take the foreground, not the running copy; the right passes
      // on so that the window can come to the front when it shows.
      AllowSetForegroundWindow(pid);
      // Sent, not posted: a copy already inside its exit would never take a posted message
      // from its queue, and this start would end with no copy left running.
      DWORD_PTR answer = 0;
      if (SendMessageTimeoutW(window, HandOverMessage(), 0, 0, SMTO_NORMAL, kAnswerWaitMs,
                              &answer) &&
          static_cast<LRESULT>(answer) == kHandedOver) {
        return true;
      }
      unanswered += GetTickCount() - asked + kPollMs;
      // A check pass takes up to 20 s per address that does not answer and takes no message
      // meanwhile; a window silent for longer than the wait is taken to be stuck.
      if (unanswered > unansweredWaitMs_) {
        gaveUp_ = true;
        return true;
      }
    }
  }
}

void InstanceGuard::Publish(HWND window) {
  if (!held_) return;
  published_ = window;
  g_held = this;
  InterlockedExchange(window_, HandleToLong(window));
}

void AnnounceLeaving(bool leaving) {
  if (!g_held) return;
  InterlockedExchange(g_held->window_, leaving ? kLeaving : HandleToLong(g_held->published_));
}

}  // namespace dorvane
