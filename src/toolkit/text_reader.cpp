#include "text_reader.h"

#include <algorithm>
#include <new>
#include <cstddef>

#include "file_handle.h"
#include "paths.h"
#include "seams.h"
#include "system_error.h"
#include "text_list_file.h"

namespace dorvane {

HANDLE OpenForReading(const std::wstring& path, DWORD& code) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  code = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) code = 0;
  return file;
}

std::string ReadWholeTextFile(const std::wstring& full) {
  // Others may read alongside us; a file someone holds open for writing is refused.
  FileHandle file(CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      throw SystemError<FileNotFound>(ReportText()
                                          .Own("Cannot open file \"")
                                          .System(ShownPath(full))
                                          .Own("\". ")
                                          .System(SystemErrorWide(code)));
    }
    ThrowFileError("Cannot open file", full, code);
  }

  // Read straight into one buffer of the file's size: a long log is the list's copy as it
  // stands, so it is neither grown piecewise nor copied on its way there.
  // A 32-bit program's string has a limit (max_size): a longer file cannot be held, which is
  // running out of memory, not a request the string refuses with another error.
  std::string bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
    if (static_cast<unsigned long long>(size.QuadPart) >= bytes.max_size()) throw std::bad_alloc();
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
    if (got > bytes.max_size() - bytes.size()) throw std::bad_alloc();
    bytes.append(more, got);
  }
  std::size_t mark = 0;
  const Encoding encoding = EncodingOf(bytes, mark);
  if (encoding == Encoding::Ansi) return bytes;
  return Cp936From(encoding, std::string_view(bytes).substr(mark));
}

TextReader::TextReader(HANDLE file) : file_(file), raw_(kChunk / 4) {}

bool TextReader::Next(std::string& out) {
  out.clear();
  while (out.empty()) {
    DWORD got = 0;
    if (!ReadFile(file_, raw_.data(), static_cast<DWORD>(raw_.size()), &got, nullptr)) {
      throw AppError("Stream read error");
    }
    if (first_) {
      first_ = false;
      std::size_t mark = 0;
      encoding_ = EncodingOf(std::string_view(raw_.data(), got), mark);
      carry_.assign(raw_.data() + mark, got - mark);
    } else if (encoding_ == Encoding::Ansi) {
      if (got == 0) return false;
      out.assign(raw_.data(), got);
      return true;
    } else {
      carry_.append(raw_.data(), got);
    }
    if (encoding_ == Encoding::Ansi) {
      out.swap(carry_);
      if (got == 0) return !out.empty();
      continue;
    }
    // At the end, what is left is converted as it is: a cut character becomes '?'.
    const std::size_t whole = got == 0 ? carry_.size() : WholeCharacters(encoding_, carry_);
    out = Cp936From(encoding_, std::string_view(carry_).substr(0, whole));
    carry_.erase(0, whole);
    if (got == 0) return !out.empty();
  }
  return true;
}

bool HoldsItsOwnEntries(HANDLE file, bool& lastEnded) {
  if (!MoveTo(file, 0)) throw AppError("Stream read error");
  std::vector<char> piece(kChunk / 4);
  TextListRules rules;
  bool first = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) {
      throw AppError("Stream read error");
    }
    if (got == 0) break;
    if (first) {
      first = false;
      std::size_t mark = 0;
      // A file with a byte-order mark is read converted: its bytes are not its entries.
      if (EncodingOf(std::string_view(piece.data(), got), mark) != Encoding::Ansi) return false;
    }
    if (!rules.Feed(
            std::string_view(piece.data(), got), [](std::string_view) {}, [](std::size_t) {})) {
      return false;
    }
  }
  lastEnded = rules.LastEnded();
  return rules.AsWritten();
}

}  // namespace dorvane
