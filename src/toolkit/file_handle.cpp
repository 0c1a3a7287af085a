#include "file_handle.h"

#include <algorithm>
#include <cstddef>

#include "encodings.h"
#include "paths.h"
#include "seams.h"
#include "system_error.h"

namespace dorvane {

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

bool SetLength(HANDLE file, unsigned long long length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) != FALSE;
}

bool MoveTo(HANDLE file, unsigned long long offset) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != FALSE;
}

unsigned long long SizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) throw AppError("Stream read error");
  return static_cast<unsigned long long>(size.QuadPart);
}

[[noreturn]] void ThrowFileError(const char* what, const std::wstring& path, DWORD code) {
  throw SystemError<AppError>(ReportText()
                                  .Own(what)
                                  .Own(" \"")
                                  .System(ShownPath(path))
                                  .Own("\". ")
                                  .System(SystemErrorWide(code)));
}

}  // namespace dorvane
