#include "single_instance.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "paths.h"

namespace dorvane {

namespace {

constexpr LONG kLeaving = -1;
InstanceGuard* g_held = nullptr;  // the guard this copy holds
constexpr DWORD kPollMs = 100;
// How long one hand-over waits for its answer. A copy busy with a check pass answers when the
// pass is done; a message that waited in vain is still answered then, and showing the window
// twice does no harm.
constexpr UINT kAnswerWaitMs = 2000;

// The long form of `path`, or nothing when the system cannot give it.
std::wstring AskLongForm(const std::wstring& path) {
  std::wstring result(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetLongPathNameW(path.c_str(), result.data(), static_cast<DWORD>(result.size()));
    if (n == 0) return {};
    if (n < result.size()) {
      result.resize(n);
      return result;
    }
    result.resize(n);
  }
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
std::wstring FolderIdentity(const std::wstring& modulePath) {
  const std::size_t cut = modulePath.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return {};
  // Without its last backslash, but a drive's root keeps it ("C:" alone is the drive's current
  // folder).
  std::wstring folder = ShownPath(modulePath.substr(0, cut + 1));
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  if (folder.size() > 1 && folder.back() == L'\\' && folder[folder.size() - 2] != L':')
    folder.pop_back();
  folder = ExtendedLengthPath(folder);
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

std::wstring InstanceGuardName(const std::wstring& modulePath) {
  // The folder's identity where the system gives one, else its path as the system compares
  // names. FNV-1a over the key's UTF-16 code units: a kernel object's name is limited in length,
  // a folder's path is not.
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
  // The session's own namespace: another user's copy keeps files of its own (VirtualStore).
  return std::wstring(L"Local\\Dorvane-") + digits;
}

UINT HandOverMessage() {
  static const UINT message = RegisterWindowMessageW(L"Dorvane.ShowMainWindow");
  return message;
}

InstanceGuard::InstanceGuard(const std::wstring& modulePath, DWORD unansweredWaitMs)
    : unansweredWaitMs_(unansweredWaitMs) {
  if (modulePath.empty()) return;
  const std::wstring name = InstanceGuardName(modulePath);
  mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                (name + L"-window").c_str());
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
  if (!mutex_ || held_) return false;
  DWORD unanswered = 0;
  for (;;) {
    // Waiting on the guard is the poll's pause, and sees the running copy end.
    if (Take(kPollMs)) return false;
    const LONG published = InterlockedCompareExchange(window_, 0, 0);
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
      // meanwhile; a window silent for longer than the wait is taken to be stuck. A copy still
      // making its window, or on its way out, is waited for without a limit: its guard comes
      // free when it ends.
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
