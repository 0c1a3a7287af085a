#include "files.h"

#include <algorithm>
#include <vector>

#include "system_error.h"

namespace dorvane {

std::string FullPathName(const std::string& path) {
  const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::string full(needed, '\0');
  const DWORD n = GetFullPathNameA(path.c_str(), needed, full.data(), nullptr);
  if (n == 0 || n >= needed) return path;
  full.resize(n);
  return full;
}

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  bool Close() {
    if (!Valid()) return true;
    const bool ok = CloseHandle(h_) != FALSE;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

[[noreturn]] void ThrowFileError(const char* what, const std::string& path, DWORD code) {
  throw AppError(std::string(what) + " \"" + FullPathName(path) + "\". " + SystemErrorText(code));
}

constexpr DWORD kChunk = 1u << 20;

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

}  // namespace

std::string Win32FileSystem::ReadAll(const std::string& path) {
  // Others may read alongside us; a file someone holds open for writing is refused.
  Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      throw FileNotFound("Cannot open file \"" + FullPathName(path) + "\". " +
                         SystemErrorText(code));
    }
    ThrowFileError("Cannot open file", path, code);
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

namespace {

std::wstring WideFromAnsi(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// A full path in the form that lifts MAX_PATH: the temporary file's name beside a target that
// is itself near the limit may not fit under it.
std::wstring ExtendedLengthPath(const std::wstring& full) {
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  return full;
}

// The properties of the file a save replaces that the new file takes over, as the system's own
// ReplaceFile keeps them: the attributes the user can set, the creation time and the access
// rights. Read before the save, so that a file the user may not change is refused up front.
struct ReplacedFile {
  bool exists = false;
  DWORD attributes = 0;
  bool hasCreationTime = false;
  FILETIME creationTime{};
  std::vector<char> accessRights;  // a self-relative security descriptor with its DACL
  SECURITY_INFORMATION accessRightsKind = 0;
};

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

ReplacedFile ReadReplacedFile(const std::wstring& target) {
  ReplacedFile file;
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return file;
  }
  file.exists = true;
  file.attributes = attributes;
  HANDLE h = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    file.hasCreationTime = GetFileTime(h, &file.creationTime, nullptr, nullptr) != FALSE;
    CloseHandle(h);
  }
  // Access rights the program may not read are not carried over; the new file then has the
  // folder's, as a file the program creates would.
  DWORD needed = 0;
  GetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed > 0) {
    file.accessRights.resize(needed);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, file.accessRights.data(),
                         needed, &needed) &&
        GetSecurityDescriptorControl(file.accessRights.data(), &control, &revision)) {
      // A list of its own stays its own; one that takes the folder's entries goes on taking
      // them.
      file.accessRightsKind =
          DACL_SECURITY_INFORMATION |
          ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
    } else {
      file.accessRights.clear();
    }
  }
  return file;
}

// Makes a new, empty file of our own in the target's folder and returns it open for writing.
// CREATE_NEW never opens what is already there, so the temporary file is never one of the
// user's. Its name says whose it is and what it is, whatever the folder's length.
HANDLE CreateTemporaryBeside(const std::string& path, const std::wstring& folder,
                             std::wstring& temp) {
  DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ GetCurrentThreadId();
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1664525u + 1013904223u;
    wchar_t hex[9];
    wsprintfW(hex, L"%08lX", static_cast<unsigned long>(seed));
    temp = folder + L"~Dorvane" + hex + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = GetLastError();
    // Something of that name is there (a file, a folder): try another name.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
        GetFileAttributesW(temp.c_str()) == INVALID_FILE_ATTRIBUTES) {
      break;
    }
  }
  ThrowFileError("Cannot create file", path, error);
}

}  // namespace

void Win32FileSystem::WriteAll(const std::string& path, std::string_view bytes) {
  // The new content goes to a file beside the target and replaces it in one rename, so a
  // failed write or a crash leaves the old file whole instead of a truncated one. The new file
  // takes over the old one's attributes, creation time and access rights first, so the rename
  // changes the contents alone. (ReplaceFile would do the same in one call, but Wine's deletes
  // the target before it moves the new file in, and keeps none of them.)
  const std::wstring target = ExtendedLengthPath(WideFromAnsi(FullPathName(path)));
  const ReplacedFile replaced = ReadReplacedFile(target);
  if (replaced.exists && (replaced.attributes & FILE_ATTRIBUTE_READONLY)) {
    // The system refuses to replace a read-only file; the user's protection stands.
    ThrowFileError("Cannot create file", path, ERROR_ACCESS_DENIED);
  }
  const std::size_t slash = target.find_last_of(L"\\/");
  const std::wstring folder =
      slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);

  std::wstring temp;
  Handle file(CreateTemporaryBeside(path, folder, temp));
  if (replaced.exists) {
    if (replaced.hasCreationTime) SetFileTime(file.Get(), &replaced.creationTime, nullptr, nullptr);
    if (!replaced.accessRights.empty()) {
      SetKernelObjectSecurity(file.Get(), replaced.accessRightsKind,
                              const_cast<char*>(replaced.accessRights.data()));
    }
  }

  const bool written = WriteEverything(file.Get(), bytes) && FlushFileBuffers(file.Get());
  const bool closed = file.Close();
  if (!written || !closed) {
    DeleteFileW(temp.c_str());
    throw AppError("Stream write error");
  }
  if (replaced.exists && (replaced.attributes & kKeptAttributes)) {
    SetFileAttributesW(temp.c_str(), replaced.attributes & kKeptAttributes);
  }
  if (!MoveFileExW(temp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(temp.c_str());
    ThrowFileError("Cannot create file", path, code);
  }
}

}  // namespace dorvane
