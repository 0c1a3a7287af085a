// The file layer's own handle and the plain calls its reader and its saves share.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace dorvane {

// Closes its handle when it goes.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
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

// The largest piece one call reads or writes.
inline constexpr DWORD kChunk = 1u << 20;
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes all of `bytes` at the file's position; false when a write failed or fell short.
bool WriteEverything(HANDLE file, std::string_view bytes);
bool SetLength(HANDLE file, unsigned long long length);
bool MoveTo(HANDLE file, unsigned long long offset);
// The file's size; a failure raises.
unsigned long long SizeOf(HANDLE file);

// Raises "`what` "path". reason", the path as the user knows it.
[[noreturn]] void ThrowFileError(const char* what, const std::wstring& path, DWORD code);

}  // namespace dorvane
