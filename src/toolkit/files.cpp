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
// someone holds open for writing is refused. Invalid when it cannot be opened, with `code` the
// system's reason, or 0 when it is not there at all.
HANDLE OpenForReading(const std::wstring& path, DWORD& code) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  code = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) code = 0;
  return file;
}

// A text list file saved by an editor with a byte-order mark (Notepad's "Unicode", "UTF-8 with
// BOM") holds its text in that encoding; the program's own files never start with one.
enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

// The encoding the file's first bytes name, and how many bytes the mark takes.
Encoding EncodingOf(std::string_view head, std::size_t& markBytes) {
  markBytes = 0;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") {
    markBytes = 3;
    return Encoding::Utf8;
  }
  if (head.substr(0, 2) == "\xFF\xFE") {
    markBytes = 2;
    return Encoding::Utf16Le;
  }
  if (head.substr(0, 2) == "\xFE\xFF") {
    markBytes = 2;
    return Encoding::Utf16Be;
  }
  return Encoding::Ansi;
}

// How many of `bytes`' first bytes make whole characters: a character cut at the end of one
// piece is converted with the next.
std::size_t WholeCharacters(Encoding encoding, std::string_view bytes) {
  if (encoding == Encoding::Utf8) {
    // Back over at most three continuation bytes to the lead byte of the last character.
    std::size_t lead = bytes.size();
    for (int back = 0; back < 4 && lead > 0; ++back) {
      const auto c = static_cast<unsigned char>(bytes[--lead]);
      if ((c & 0xC0) != 0x80) {
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return lead + length <= bytes.size() ? bytes.size() : lead;
      }
    }
    return bytes.size();
  }
  std::size_t whole = bytes.size() & ~std::size_t{1};
  if (whole >= 2) {
    // A high surrogate waits for its partner.
    const auto a = static_cast<unsigned char>(bytes[whole - 2]);
    const auto b = static_cast<unsigned char>(bytes[whole - 1]);
    const unsigned unit = encoding == Encoding::Utf16Le ? (b << 8 | a) : (a << 8 | b);
    if (unit >= 0xD800 && unit <= 0xDBFF) whole -= 2;
  }
  return whole;
}

// Text of `encoding` in code page 936, the program's own; a character it cannot hold becomes
// '?', as every conversion to it does.
std::string Cp936From(Encoding encoding, std::string_view bytes) {
  if (encoding == Encoding::Utf8) return NarrowFrom(936, WideFrom(CP_UTF8, bytes));
  std::wstring wide(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    wide[i] = static_cast<wchar_t>(encoding == Encoding::Utf16Le ? (b << 8 | a) : (a << 8 | b));
  }
  return NarrowFrom(936, wide);
}

// Reads a text list file in pieces, as code page 936 text whatever encoding its mark names.
class TextReader {
 public:
  explicit TextReader(HANDLE file) : file_(file), raw_(kChunk / 4) {}
  // The next piece, false at the end. A failed read raises.
  bool Next(std::string& out) {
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

 private:
  HANDLE file_;
  std::vector<char> raw_;
  std::string carry_;
  bool first_ = true;
  Encoding encoding_ = Encoding::Ansi;
};

// Where a save puts its bytes, in order: the temporary file, or the file itself when it is written
// in place. False when a write failed.
using Sink = std::function<bool(std::string_view)>;
// Hands a save's whole content to a sink, piece by piece; false when the sink refused a piece. It
// may be run more than once and gives the same bytes each time.
using Content = std::function<bool(const Sink&)>;

// Puts `file`'s entries by the text list rules, then `bytes`, piece by piece: the memory used is
// one piece's, whatever the file's size. The file is read from its start. A failed read raises.
bool CopyEntriesThenWrite(HANDLE from, std::string_view bytes, const Sink& put) {
  if (from != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER zero{};
    SetFilePointerEx(from, zero, nullptr, FILE_BEGIN);
    TextReader reader(from);
    std::string piece;
    std::string out;
    TextListStream stream;
    while (reader.Next(piece)) {
      out.clear();
      const bool more = stream.Feed(piece, out);
      if (!put(out)) return false;
      if (!more) break;
    }
    out.clear();
    stream.Finish(out);
    if (!put(out)) return false;
  }
  return put(bytes);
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

// The file an open handle reaches, through any link, in the extended form; empty when the system
// cannot name it. A volume with no drive letter is named by its GUID path.
std::wstring FinalPath(HANDLE file) {
  for (const DWORD volume : {VOLUME_NAME_DOS, VOLUME_NAME_GUID}) {
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = GetFinalPathNameByHandleW(
          file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED | volume);
      if (n == 0) break;
      if (n < final.size()) {
        final.resize(n);
        return ExtendedLengthPath(final);
      }
      final.resize(n + 1);
    }
  }
  return {};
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

// Writes what `content` gives after the file's first `old` bytes. What could not all be written
// is cut off again, so a failed save leaves the file as it was and a retried one adds every line
// once.
void AppendOrCutBack(HANDLE file, unsigned long long old, const Content& content) {
  if (MoveTo(file, old) &&
      content([&](std::string_view piece) { return WriteEverything(file, piece); }) &&
      FlushFileBuffers(file)) {
    return;
  }
  SetLength(file, old);
  FlushFileBuffers(file);
  throw AppError("Stream write error");
}

// True when the next `piece.size()` bytes of the file are `piece`'s.
bool FileContinuesWith(HANDLE file, std::string_view piece, std::vector<char>& buffer) {
  buffer.resize(piece.size());
  std::size_t done = 0;
  while (done < piece.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(piece.size() - done, kChunk));
    if (!ReadFile(file, buffer.data() + done, want, &got, nullptr)) {
      throw AppError("Stream read error");
    }
    if (got == 0) return false;
    done += got;
  }
  return std::memcmp(buffer.data(), piece.data(), piece.size()) == 0;
}

// The open file written in place, where no temporary file can be made beside it (a folder whose
// files may be written but where none may be created). Nothing here empties the file first:
// - a content that begins with the file's own bytes (a log that only gained lines) gets only what
//   is new added after them;
// - any other content first makes the file as long as it will be, so the disk's space is claimed
//   before an old byte is overwritten, and a full disk leaves the file as it was.
void WriteInPlace(HANDLE file, const Content& content) {
  const unsigned long long old = SizeOf(file);
  // A first pass measures the content and compares it with the file's bytes.
  if (!MoveTo(file, 0)) throw AppError("Stream read error");
  unsigned long long length = 0;
  bool beginsWithOld = true;
  std::vector<char> buffer;
  content([&](std::string_view piece) {
    if (beginsWithOld && length < old) {
      const auto n =
          static_cast<std::size_t>(std::min<unsigned long long>(piece.size(), old - length));
      beginsWithOld = FileContinuesWith(file, piece.substr(0, n), buffer);
    }
    length += piece.size();
    return true;
  });
  if (beginsWithOld && length >= old) {
    unsigned long long at = 0;
    AppendOrCutBack(file, old, [&](const Sink& put) {
      return content([&](std::string_view piece) {
        const auto skip = static_cast<std::size_t>(
            at < old ? std::min<unsigned long long>(old - at, piece.size()) : 0);
        at += piece.size();
        return put(piece.substr(skip));
      });
    });
    return;
  }
  if (length > old && !SetLength(file, length)) {
    SetLength(file, old);
    throw AppError("Stream write error");
  }
  if (!MoveTo(file, 0) ||
      !content([&](std::string_view piece) { return WriteEverything(file, piece); }) ||
      !SetLength(file, length) || !FlushFileBuffers(file)) {
    throw AppError("Stream write error");
  }
}

// True when the file's bytes are already what the text list rules make of them (the program
// wrote it), but perhaps for the last line's end: then its entries are the file as it stands.
// `lastEnded` tells whether the last line has its end.
bool HoldsItsOwnEntries(HANDLE file, bool& lastEnded) {
  if (!MoveTo(file, 0)) throw AppError("Stream read error");
  std::vector<char> piece(kChunk / 4);
  char previous = '\n';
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
    for (DWORD i = 0; i < got; ++i) {
      const char c = piece[i];
      if (c == '\0' || (c == '\n' && previous != '\r') || (previous == '\r' && c != '\n')) {
        return false;
      }
      previous = c;
    }
  }
  lastEnded = previous == '\n';
  return previous != '\r';
}

// Writes the file at `target` in place, `content` or, with `ownEntriesThen`, its own entries and
// then these bytes; `refusal` is what a file whose own bytes cannot be kept that way is refused
// with.
void SaveInPlace(const std::wstring& target, const std::wstring& shown, const Content& content,
                 const std::string_view* ownEntriesThen, DWORD refusal) {
  Handle file(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) ThrowFileError("Cannot create file", shown, GetLastError());
  if (ownEntriesThen) {
    // The content is read from the file itself, so overwriting it would lose its lines: only
    // adding after them is safe.
    bool lastEnded = true;
    if (!HoldsItsOwnEntries(file.Get(), lastEnded)) {
      ThrowFileError("Cannot create file", shown, refusal);
    }
    AppendOrCutBack(file.Get(), SizeOf(file.Get()), [&](const Sink& put) {
      return (lastEnded || put("\r\n")) && put(*ownEntriesThen);
    });
  } else {
    WriteInPlace(file.Get(), content);
  }
  if (!file.Close()) throw AppError("Stream write error");
}

// The safe save. `content` is what the file gets. `ownEntriesThen`, when set, says the content is
// the target's own entries followed by these bytes: read from the file being replaced, it can be
// written in place only by adding these bytes after the file. Returns the folder the file is in.
std::wstring Save(const std::string& path, const Content& content,
                  const std::string_view* ownEntriesThen) {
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
    if (!existing.Valid() && (own & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
      // A link whose file was moved away: a plain write makes the file it points to, and so does
      // the save, through the link.
      existing.Reset(
          CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS, 0, nullptr));
    }
    if (!existing.Valid()) ThrowFileError("Cannot create file", shown, GetLastError());
    // A symbolic link stays a link: the file it points to is the one replaced. Where the system
    // cannot name that file, it is written in place through the link rather than the link
    // replaced by a plain file.
    if (own & FILE_ATTRIBUTE_REPARSE_POINT) {
      target = FinalPath(existing.Get());
      if (target.empty()) {
        existing.Close();
        SaveInPlace(shown, shown, content, ownEntriesThen, ERROR_ACCESS_DENIED);
        return FolderOf(shown);
      }
    }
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
  if (!temp.Valid()) {
    // The temporary file is ours, not the user's: an error names the file the user knows.
    if (tempError != ERROR_ACCESS_DENIED || !replaced.exists) {
      ThrowFileError("Cannot create file", shown, tempError);
    }
    // Nothing may be created in the folder; a file that is there may still be written.
    SaveInPlace(target, shown, content, ownEntriesThen, tempError);
    return folder;
  }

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

  if (!content([&](std::string_view piece) { return WriteEverything(temp.Get(), piece); }) ||
      !FlushFileBuffers(temp.Get())) {
    throw AppError("Stream write error");
  }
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
  // A rename refused (another program holds the file, or its access list lets this user write it
  // but not replace it) is reported: writing in place is for a folder where nothing may be
  // created, not a way round a refusal.
  if (!RenameThrough(temp.Get(), target))
    ThrowFileError("Cannot create file", shown, GetLastError());
  guard.keep = true;
  if (!temp.Close()) throw AppError("Stream write error");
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
  std::size_t mark = 0;
  const Encoding encoding = EncodingOf(bytes, mark);
  if (encoding == Encoding::Ansi) return bytes;
  return Cp936From(encoding, std::string_view(bytes).substr(mark));
}

void Win32FileSystem::RemoveLeftTemporariesOnce(const std::wstring& folder) {
  // What an earlier run left stays left until this one's first save there; a save of this run
  // removes its own temporary file however it ends, so once a run is enough.
  if (!swept_.insert(folder).second) return;
  RemoveLeftTemporaries(folder);
}

void Win32FileSystem::WriteAll(const std::string& path, std::string_view bytes) {
  RemoveLeftTemporariesOnce(Save(
      path, [&](const Sink& put) { return put(bytes); }, nullptr));
}

// The volume and the file's number on it: one file, whatever path reaches it. False when it is
// not there. No access is asked for, so a file another program holds is identified all the same.
bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  Handle file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.Valid() && GetFileInformationByHandle(file.Get(), &info);
}

bool SameFileWide(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION other{};
  return FileIdentity(a, one) && FileIdentity(b, other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

bool Win32FileSystem::SameFile(const std::string& a, const std::string& b) {
  return SameFileWide(ExtendedLengthPath(FullPathWide(WideFromUtf8(a))),
                      ExtendedLengthPath(FullPathWide(WideFromUtf8(b))));
}

void Win32FileSystem::WriteAllThen(const std::string& path, std::string_view bytes,
                                   std::string_view then) {
  RemoveLeftTemporariesOnce(Save(
      path, [&](const Sink& put) { return put(bytes) && put(then); }, nullptr));
}

void Win32FileSystem::WriteAfterTextList(const std::string& path, const std::string& earlier,
                                         std::string_view bytes) {
  const std::wstring from = ExtendedLengthPath(FullPathWide(WideFromUtf8(earlier)));
  const std::wstring to = ExtendedLengthPath(FullPathWide(WideFromUtf8(path)));
  const bool sameFile = SameFileWide(from, to);
  // Opened before anything is written: a file that is there but cannot be read (another program
  // holds it open for writing) is reported and the target is not touched. The error names the
  // file the user asked for: an export is refused for it, though the log is what is held.
  DWORD code = 0;
  Handle source(OpenForReading(from, code));
  if (code)
    ThrowFileError(sameFile ? "Cannot open file" : "Cannot create file", sameFile ? from : to,
                   code);
  if (!source.Valid()) {
    WriteAll(path, bytes);
    return;
  }
  // The save opens its target for writing and renames over it; a handle of our own on the same
  // file would stand in its way, so that file is opened again for the copy itself.
  if (sameFile) source.Close();
  RemoveLeftTemporariesOnce(Save(
      path,
      [&](const Sink& put) {
        if (!sameFile) return CopyEntriesThenWrite(source.Get(), bytes, put);
        DWORD again = 0;
        Handle reopened(OpenForReading(from, again));
        if (again) ThrowFileError("Cannot open file", from, again);
        return CopyEntriesThenWrite(reopened.Get(), bytes, put);
      },
      sameFile ? &bytes : nullptr));
}

}  // namespace dorvane
