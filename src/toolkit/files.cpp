#include "files.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "system_error.h"
#include "text.h"
#include "text_list_file.h"

namespace dorvane {

namespace {

std::wstring WideFrom(UINT codePage, std::string_view text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) {
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  }
  return wide;
}

std::string NarrowFrom(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(std::max(n, 0)), '\0');
  if (n > 0) {
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                        nullptr, nullptr);
  }
  return narrow;
}

std::wstring FullPathWide(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (n == 0 || n >= needed) return path;
  full.resize(n);
  return full;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

[[noreturn]] void ThrowFileError(const char* what, const std::wstring& path, DWORD code) {
  throw AppError(std::string(what) + " \"" + AnsiFromWide(ShownPath(path)) + "\". " +
                 SystemErrorText(code));
}

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  void Reset(HANDLE h) {
    Close();
    h_ = h;
  }
  bool Close() {
    if (!Valid()) return true;
    const bool ok = CloseHandle(h_) != FALSE;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

constexpr DWORD kChunk = 1u << 20;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool WriteEverything(HANDLE file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kChunk));
    DWORD wrote = 0;
    if (!WriteFile(file, bytes.data() + done, want, &wrote, nullptr) || wrote != want) {
      return false;
    }
    done += wrote;
  }
  return true;
}

// Opens a file for reading as the text list files are read: others may read alongside, a file
// someone holds open for writing is refused. Invalid when it is not there at all.
HANDLE OpenForReading(const std::wstring& path, const std::wstring& shown) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file != INVALID_HANDLE_VALUE) return file;
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return INVALID_HANDLE_VALUE;
  ThrowFileError("Cannot open file", shown, code);
}

// Writes `file`'s entries by the text list rules, then `bytes`, piece by piece: the memory used
// is one piece's, whatever the file's size. A failed read raises; false when a write failed.
bool CopyEntriesThenWrite(HANDLE from, HANDLE to, std::string_view bytes) {
  if (from != INVALID_HANDLE_VALUE) {
    std::vector<char> piece(kChunk / 4);
    std::string out;
    out.reserve(2 * piece.size() + 2);
    TextListStream stream;
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(from, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) {
        throw AppError("Stream read error");
      }
      if (got == 0) break;
      out.clear();
      const bool more = stream.Feed(std::string_view(piece.data(), got), out);
      if (!WriteEverything(to, out)) return false;
      if (!more) break;
    }
    out.clear();
    stream.Finish(out);
    if (!WriteEverything(to, out)) return false;
  }
  return WriteEverything(to, bytes);
}

// What the replaced file hands on to the new one, as the system's own ReplaceFile keeps it: the
// attributes the user can set, the creation time and the access list.
struct ReplacedFile {
  bool exists = false;
  DWORD attributes = 0;
  FILETIME creationTime{};
  std::vector<char> accessList;  // a self-relative security descriptor with its DACL; empty:
                                 // nothing to hand on
  SECURITY_INFORMATION accessListKind = 0;
};

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// True when every entry of the descriptor's access list comes from the folder: a new file in
// the same folder gets the same entries, so there is nothing to copy.
bool OnlyInherited(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL control) {
  if (control & SE_DACL_PROTECTED) return false;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present || !acl) {
    return false;
  }
  ACL_SIZE_INFORMATION size{};
  if (!GetAclInformation(acl, &size, sizeof size, AclSizeInformation)) return false;
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(acl, i, &ace)) return false;
    if (!(static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE)) return false;
  }
  return true;
}

// The access list of the open file, when it has entries of its own.
void ReadAccessList(HANDLE file, ReplacedFile& replaced) {
  std::vector<char> descriptor(1024);
  DWORD needed = 0;
  if (!GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data(),
                               static_cast<DWORD>(descriptor.size()), &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return;
    descriptor.resize(needed);
    if (!GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                                 &needed)) {
      return;
    }
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor.data(), &control, &revision)) return;
  if (OnlyInherited(descriptor.data(), control)) return;
  // A list of its own stays its own; one that takes the folder's entries goes on taking them.
  replaced.accessListKind = DACL_SECURITY_INFORMATION |
                            ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                           : UNPROTECTED_DACL_SECURITY_INFORMATION);
  replaced.accessList = std::move(descriptor);
}

// A symbolic link's target, in the extended form; the path itself when it is no link.
std::wstring FinalPath(HANDLE file, const std::wstring& path) {
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return path;
    if (n < final.size()) {
      final.resize(n);
      return ExtendedLengthPath(final);
    }
    final.resize(n + 1);
  }
}

// The folder part of a full path, with its separator.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Makes a new, empty file of our own in `folder` and returns it open for writing. CREATE_NEW
// never opens what is already there, so the temporary file is never one of the user's. Its name
// says whose it is and what it is. DELETE lets the file be renamed and removed through this
// handle: the access is the one granted now, whatever access list the file gets later.
HANDLE CreateTemporaryIn(const std::wstring& folder, std::wstring& temp, DWORD& error) {
  DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ GetCurrentThreadId();
  error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1664525u + 1013904223u;
    wchar_t hex[9];
    wsprintfW(hex, L"%08lX", static_cast<unsigned long>(seed));
    temp = folder + L"~Dorvane" + hex + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = GetLastError();
    // Something of that name is there (a file, a folder): try another name.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
        GetFileAttributesW(temp.c_str()) == INVALID_FILE_ATTRIBUTES) {
      break;
    }
  }
  return INVALID_HANDLE_VALUE;
}

bool DeleteThrough(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         FALSE;
}

// Renames the open file to `target` (extended form), replacing what is there. The handle does
// it, so nothing opens the file again.
bool RenameThrough(HANDLE file, const std::wstring& target) {
  // The name is the kernel's form of the path: \??\ instead of \\?\.
  std::wstring name = target;
  if (StartsWith(name, L"\\\\?\\")) name.replace(0, 4, L"\\??\\");
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  const std::size_t bytes = sizeof(FILE_RENAME_INFO) + nameBytes;
  std::vector<char> buffer(bytes, '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), name.data(), nameBytes);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(bytes)) != FALSE;
}

// Removes the temporary files of this program that an earlier save could not remove (it was
// killed, say). One that another copy of the program is writing right now is open without
// sharing, so it cannot be removed and is left to it.
void RemoveLeftTemporaries(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((folder + L"~Dorvane*.tmp").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        IsOwnTemporaryName(found.cFileName)) {
      DeleteFileW((folder + found.cFileName).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Where a save cannot make its temporary file (a folder whose files may be written but where
// none may be created) or cannot replace the file with it, it writes the file in place, as a
// plain write does: truncate, write, flush.
void WriteInPlace(const std::wstring& target, const std::wstring& shown,
                  const std::function<bool(HANDLE)>& write) {
  Handle file(
      CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr));
  if (!file.Valid()) ThrowFileError("Cannot create file", shown, GetLastError());
  if (!write(file.Get()) || !FlushFileBuffers(file.Get()) || !file.Close()) {
    throw AppError("Stream write error");
  }
}

// The same file's entries followed by `bytes`, in place: possible when the file's bytes are
// already what the text list rules make of them (the program wrote it), so the new lines only
// go after it. Otherwise false and nothing is written.
bool AppendInPlace(const std::wstring& target, const std::wstring& shown, std::string_view bytes) {
  Handle file(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) ThrowFileError("Cannot create file", shown, GetLastError());
  std::vector<char> piece(kChunk / 4);
  char previous = '\n';
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) {
      throw AppError("Stream read error");
    }
    if (got == 0) break;
    for (DWORD i = 0; i < got; ++i) {
      const char c = piece[i];
      if (c == '\0' || (c == '\n' && previous != '\r') || (previous == '\r' && c != '\n')) {
        return false;
      }
      previous = c;
    }
  }
  if (previous == '\r') return false;
  const bool ended = previous == '\n';
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file.Get(), zero, nullptr, FILE_END) ||
      (!ended && !WriteEverything(file.Get(), "\r\n")) || !WriteEverything(file.Get(), bytes) ||
      !FlushFileBuffers(file.Get()) || !file.Close()) {
    throw AppError("Stream write error");
  }
  return true;
}

// The safe save. `write` puts the new contents into the open file it is given; `appendInPlace`,
// when set, is what the same file's own entries are followed by if the save must be made in
// place (the file's earlier contents are then the ones being replaced). Returns the folder the
// file is in.
std::wstring Save(const std::string& path, const std::function<bool(HANDLE)>& write,
                  const std::string_view* appendInPlace) {
  // The new content goes to a file beside the target and replaces it in one rename, so a failed
  // write or a crash leaves the old file whole instead of a truncated one. (ReplaceFile would do
  // the same in one call, but Wine's deletes the target before it moves the new file in, and
  // keeps none of the old file's properties.)
  const std::wstring shown = ExtendedLengthPath(FullPathWide(WideFromUtf8(path)));
  std::wstring target = shown;

  // The file that is there is opened for writing first, so that one this user may not write (its
  // access list, its read-only attribute) is refused in the system's words, as a plain write is,
  // before anything is written.
  ReplacedFile replaced;
  const DWORD own = GetFileAttributesW(target.c_str());
  if (own != INVALID_FILE_ATTRIBUTES) {
    Handle existing(CreateFileW(target.c_str(), GENERIC_WRITE | READ_CONTROL, kShareAll, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!existing.Valid() && GetLastError() == ERROR_ACCESS_DENIED) {
      // Writable, but its access list not readable: it cannot be handed on.
      existing.Reset(CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 0, nullptr));
    } else if (existing.Valid()) {
      ReadAccessList(existing.Get(), replaced);
    }
    if (!existing.Valid()) ThrowFileError("Cannot create file", shown, GetLastError());
    // A symbolic link stays a link: the file it points to is the one replaced.
    if (own & FILE_ATTRIBUTE_REPARSE_POINT) target = FinalPath(existing.Get(), target);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data)) {
      replaced.exists = true;
      replaced.attributes = data.dwFileAttributes;
      replaced.creationTime = data.ftCreationTime;
    }
    if (replaced.attributes & FILE_ATTRIBUTE_READONLY) {
      // The system refuses to replace a read-only file; the user's protection stands.
      ThrowFileError("Cannot create file", shown, ERROR_ACCESS_DENIED);
    }
  } else if (GetLastError() == ERROR_PATH_NOT_FOUND) {
    ThrowFileError("Cannot create file", shown, ERROR_PATH_NOT_FOUND);
  }
  const std::wstring folder = FolderOf(target);

  std::wstring tempName;
  DWORD tempError = 0;
  Handle temp(CreateTemporaryIn(folder, tempName, tempError));
  bool inPlace = false;
  if (!temp.Valid()) {
    if (tempError != ERROR_ACCESS_DENIED) ThrowFileError("Cannot create file", tempName, tempError);
    // Nothing may be created in the folder; a file that is there may still be written.
    if (!replaced.exists) ThrowFileError("Cannot create file", shown, tempError);
    inPlace = true;
  } else {
    // Removes the temporary file however the save ends, unless it has become the target.
    struct TempGuard {
      Handle& file;
      bool keep = false;
      ~TempGuard() {
        if (keep || !file.Valid()) return;
        DeleteThrough(file.Get());
        file.Close();
      }
    } guard{temp};

    if (!write(temp.Get()) || !FlushFileBuffers(temp.Get())) throw AppError("Stream write error");
    // The data is safe on disk; only now does the file take the replaced one's properties, which
    // may forbid removing it. The handle keeps the access it was opened with, so the file can
    // still be renamed or removed through it.
    if (replaced.exists) {
      FILE_BASIC_INFO basic{};
      basic.CreationTime.LowPart = replaced.creationTime.dwLowDateTime;
      basic.CreationTime.HighPart = static_cast<LONG>(replaced.creationTime.dwHighDateTime);
      basic.FileAttributes = replaced.attributes & kKeptAttributes;
      SetFileInformationByHandle(temp.Get(), FileBasicInfo, &basic, sizeof basic);
      if (!replaced.accessList.empty()) {
        SetKernelObjectSecurity(temp.Get(), replaced.accessListKind, replaced.accessList.data());
      }
    }
    if (RenameThrough(temp.Get(), target)) {
      guard.keep = true;
      if (!temp.Close()) throw AppError("Stream write error");
    } else {
      const DWORD code = GetLastError();
      // A file this user may write but not replace (its access list allows writing, not
      // deleting) is written in place; one another program holds is reported.
      if (code != ERROR_ACCESS_DENIED || !replaced.exists) {
        ThrowFileError("Cannot create file", shown, code);
      }
      inPlace = true;
    }
  }
  if (inPlace) {
    if (appendInPlace) {
      if (!AppendInPlace(target, shown, *appendInPlace)) {
        // The file's own lines cannot be kept without a file to copy them to.
        if (tempError) ThrowFileError("Cannot create file", tempName, tempError);
        ThrowFileError("Cannot create file", shown, ERROR_ACCESS_DENIED);
      }
    } else {
      WriteInPlace(target, shown, write);
    }
  }
  return folder;
}

}  // namespace

std::wstring ExtendedLengthPath(const std::wstring& full) {
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  return full;
}

// The path as the user knows it, without the extended form's prefix.
std::wstring ShownPath(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (StartsWith(path, L"\\\\?\\")) return path.substr(4);
  return path;
}

std::wstring WideFromUtf8(std::string_view text) { return WideFrom(CP_UTF8, text); }
std::string Utf8FromWide(std::wstring_view text) { return NarrowFrom(CP_UTF8, text); }
std::wstring WideFromAnsi(std::string_view text) { return Wide(text); }
std::string AnsiFromWide(std::wstring_view text) { return Cp936(text); }

std::string PathForText(const std::string& path) { return AnsiFromWide(WideFromUtf8(path)); }

std::string FullPathName(const std::string& path) {
  return Utf8FromWide(FullPathWide(WideFromUtf8(path)));
}

std::wstring SystemPath(const std::string& path) {
  const std::wstring full = FullPathWide(WideFromUtf8(path));
  // Below the limit the plain form goes to every call, the profile functions included.
  return full.size() < MAX_PATH - 12 ? full : ExtendedLengthPath(full);
}

bool IsOwnTemporaryName(std::wstring_view name) {
  constexpr std::wstring_view kStem = L"~Dorvane";
  constexpr std::wstring_view kEnd = L".tmp";
  if (name.size() != kStem.size() + 8 + kEnd.size()) return false;
  if (name.substr(0, kStem.size()) != kStem || name.substr(name.size() - kEnd.size()) != kEnd) {
    return false;
  }
  return std::all_of(name.begin() + kStem.size(), name.end() - kEnd.size(), [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F');
  });
}

std::string Win32FileSystem::ReadAll(const std::string& path) {
  const std::wstring full = ExtendedLengthPath(FullPathWide(WideFromUtf8(path)));
  // Others may read alongside us; a file someone holds open for writing is refused.
  Handle file(CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      throw FileNotFound("Cannot open file \"" + AnsiFromWide(ShownPath(full)) + "\". " +
                         SystemErrorText(code));
    }
    ThrowFileError("Cannot open file", full, code);
  }

  // Read straight into one buffer of the file's size: a long log is the list's copy as it
  // stands, so it is neither grown piecewise nor copied on its way there.
  std::string bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 &&
      static_cast<unsigned long long>(size.QuadPart) < bytes.max_size()) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kChunk));
    DWORD got = 0;
    if (!ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr)) {
      throw AppError("Stream read error");
    }
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  // A file that grew since its size was taken is read to its end all the same.
  char more[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), more, sizeof more, &got, nullptr))
      throw AppError("Stream read error");
    if (got == 0) break;
    bytes.append(more, got);
  }
  return bytes;
}

void Win32FileSystem::RemoveLeftTemporariesOnce(const std::wstring& folder) {
  // What an earlier run left stays left until this one's first save there; a save of this run
  // removes its own temporary file however it ends, so once a run is enough.
  if (!swept_.insert(folder).second) return;
  RemoveLeftTemporaries(folder);
}

void Win32FileSystem::WriteAll(const std::string& path, std::string_view bytes) {
  RemoveLeftTemporariesOnce(Save(
      path, [&](HANDLE file) { return WriteEverything(file, bytes); }, nullptr));
}

void Win32FileSystem::WriteAfterTextList(const std::string& path, const std::string& earlier,
                                         std::string_view bytes) {
  const std::wstring from = ExtendedLengthPath(FullPathWide(WideFromUtf8(earlier)));
  const std::wstring to = ExtendedLengthPath(FullPathWide(WideFromUtf8(path)));
  // Opened before anything is written: a file that is there but cannot be read (another program
  // holds it open for writing) is reported and the target is not touched.
  Handle source(OpenForReading(from, from));
  if (!source.Valid()) {
    WriteAll(path, bytes);
    return;
  }
  const bool sameFile = CompareStringOrdinal(from.c_str(), -1, to.c_str(), -1, TRUE) == CSTR_EQUAL;
  // The save opens its target for writing and renames over it; a handle of our own on the same
  // file would stand in its way, so that file is opened again for the copy itself.
  if (sameFile) source.Close();
  RemoveLeftTemporariesOnce(Save(
      path,
      [&](HANDLE file) {
        Handle again;
        HANDLE copied = source.Get();
        if (sameFile) {
          again.Reset(OpenForReading(from, from));
          copied = again.Get();
        } else {
          LARGE_INTEGER zero{};
          SetFilePointerEx(copied, zero, nullptr, FILE_BEGIN);
        }
        return CopyEntriesThenWrite(copied, file, bytes);
      },
      sameFile ? &bytes : nullptr));
}

}  // namespace dorvane
