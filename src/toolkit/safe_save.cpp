#include "safe_save.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "encodings.h"
#include "file_handle.h"
#include "paths.h"
#include "seams.h"
#include "system_error.h"
#include "text_reader.h"

namespace dorvane {

namespace {

// How much of the file one read of the in-place comparison takes.
constexpr std::size_t kComparedPiece = 64 * 1024;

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

// The longest name a file may have in a folder, in UTF-16 units, on NTFS, FAT and exFAT alike.
constexpr std::size_t kLongestName = 255;
constexpr std::wstring_view kStem = L"~Dorvane-";
constexpr std::wstring_view kPart = L"-part";
constexpr std::wstring_view kWhole = L"-whole";
constexpr std::wstring_view kNoTarget = L".tmp";

// The name of a temporary file of `target`'s (the name alone, no folder): the stem, 8 hex
// digits, its state and, where it fits within the longest name, "-" and the target's name; else
// ".tmp". An export's name may be too long for that.
std::wstring TemporaryName(std::wstring_view hex, std::wstring_view state,
                           std::wstring_view target) {
  std::wstring name = std::wstring(kStem) + std::wstring(hex) + std::wstring(state);
  // Both names of one file carry the target, or neither does.
  if (kStem.size() + hex.size() + kWhole.size() + 1 + target.size() <= kLongestName) {
    name += L'-';
    name += target;
  } else {
    name += kNoTarget;
  }
  return name;
}

// Makes a new, empty file of our own in `folder` and returns it open for writing. CREATE_NEW
// never opens what is already there, so the temporary file is never one of the user's. Its name
// says whose it is, that it is still being written, and which file it is to become. DELETE lets
// the file be renamed and removed through this handle: the access is the one granted now,
// whatever access list the file gets later. WRITE_DAC only where an access list is to be handed
// on: a share that grants "Change" or a folder with an OWNER RIGHTS entry lets the user make
// files but not set their permissions.
HANDLE CreateTemporaryIn(const std::wstring& folder, std::wstring_view targetName, bool setsAccess,
                         std::wstring& temp, std::wstring& hexOut, DWORD& error) {
  DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ GetCurrentThreadId();
  error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1664525u + 1013904223u;
    wchar_t hex[9];
    wsprintfW(hex, L"%08lX", static_cast<unsigned long>(seed));
    hexOut = hex;
    temp = folder + TemporaryName(hexOut, kPart, targetName);
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE | (setsAccess ? WRITE_DAC : 0),
                              0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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

// Renames the open file to `target` (extended form), replacing what is there when `replace`
// says so. The handle does it, so nothing opens the file again.
bool RenameThrough(HANDLE file, const std::wstring& target, bool replace) {
  // The name is the kernel's form of the path: \??\ instead of \\?\.
  std::wstring name = target;
  if (name.compare(0, 4, L"\\\\?\\") == 0) name.replace(0, 4, L"\\??\\");
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  const std::size_t bytes = sizeof(FILE_RENAME_INFO) + nameBytes;
  std::vector<char> buffer(bytes, '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), name.data(), nameBytes);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(bytes)) != FALSE;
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

// True when the next `piece.size()` bytes of the file are `piece`'s. The file is read in pieces
// of `buffer`'s fixed size, so a long log is compared with no memory the size of the file.
bool FileContinuesWith(HANDLE file, std::string_view piece, std::vector<char>& buffer) {
  std::size_t done = 0;
  while (done < piece.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(piece.size() - done, buffer.size()));
    if (!ReadFile(file, buffer.data(), want, &got, nullptr)) throw AppError("Stream read error");
    if (got == 0 || std::memcmp(buffer.data(), piece.data() + done, got) != 0) return false;
    done += got;
  }
  return true;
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
  std::vector<char> buffer(kComparedPiece);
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

// Writes the file at `target` in place, `content` or, with `ownEntriesThen`, its own entries and
// then these bytes; `refusal` is what a file whose own bytes cannot be kept that way is refused
// with.
void SaveInPlace(const std::wstring& target, const std::wstring& shown, const Content& content,
                 const std::string_view* ownEntriesThen, DWORD refusal) {
  FileHandle file(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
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

}  // namespace

std::wstring SafeSave(const std::string& path, const Content& content,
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
    FileHandle existing(CreateFileW(target.c_str(), GENERIC_WRITE | READ_CONTROL, kShareAll,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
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

  const std::wstring targetName = target.substr(folder.size());
  std::wstring tempName;
  std::wstring hex;
  DWORD tempError = 0;
  FileHandle temp(CreateTemporaryIn(folder, targetName, !replaced.accessList.empty(), tempName, hex,
                                    tempError));
  if (!temp.Valid()) {
    // The temporary file is ours, not the user's: an error names the file the user knows.
    if (tempError != ERROR_ACCESS_DENIED || !replaced.exists) {
      ThrowFileError("Cannot create file", shown, tempError);
    }
    // Nothing may be created in the folder, or nothing whose permissions this user may set. A
    // file that is there may still be written, and written in place it keeps its own access
    // list; a new file would take the folder's, which may let more people read the log.
    SaveInPlace(target, shown, content, ownEntriesThen, tempError);
    return folder;
  }

  // Removes the temporary file however the save ends, unless it has become the target.
  struct TempGuard {
    FileHandle& file;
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
  // Only a flushed file is named whole: where the last rename is not atomic (FAT32, exFAT), a
  // power cut may leave this file and no target, and the next start takes it for the target.
  // One cut off while being written keeps its other name and is removed.
  if (!RenameThrough(temp.Get(), folder + TemporaryName(hex, kWhole, targetName), false)) {
    ThrowFileError("Cannot create file", shown, GetLastError());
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
  if (!RenameThrough(temp.Get(), target, true))
    ThrowFileError("Cannot create file", shown, GetLastError());
  guard.keep = true;
  if (!temp.Close()) throw AppError("Stream write error");
  return folder;
}

TemporaryKind KindOfTemporary(std::wstring_view name, std::wstring* target) {
  if (name.substr(0, kStem.size()) != kStem || name.size() < kStem.size() + 8) {
    return TemporaryKind::None;
  }
  const std::wstring_view hex = name.substr(kStem.size(), 8);
  if (!std::all_of(hex.begin(), hex.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F');
      })) {
    return TemporaryKind::None;
  }
  std::wstring_view rest = name.substr(kStem.size() + 8);
  TemporaryKind kind = TemporaryKind::None;
  for (const auto& [state, what] :
       {std::pair{kPart, TemporaryKind::Incomplete}, std::pair{kWhole, TemporaryKind::Complete}}) {
    if (rest.substr(0, state.size()) == state) {
      kind = what;
      rest.remove_prefix(state.size());
      break;
    }
  }
  if (kind == TemporaryKind::None) return kind;
  if (rest == kNoTarget) {
    if (target) target->clear();
    return kind;
  }
  if (rest.size() < 2 || rest[0] != L'-') return TemporaryKind::None;
  if (target) target->assign(rest.substr(1));
  return kind;
}

void RemoveLeftTemporaries(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((folder + std::wstring(kStem) + L"*").c_str(), FindExInfoBasic,
                                   &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::wstring target;
    const TemporaryKind kind = KindOfTemporary(found.cFileName, &target);
    // A complete one may be the only copy of its file: it goes only where the file is there.
    // One that names no file is left to the user.
    if (kind == TemporaryKind::Incomplete ||
        (kind == TemporaryKind::Complete && !target.empty() &&
         GetFileAttributesW((folder + target).c_str()) != INVALID_FILE_ATTRIBUTES)) {
      DeleteFileW((folder + found.cFileName).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void RestoreFromTemporaries(const std::wstring& folder,
                            std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* name : names) {
    const std::wstring target = folder + name;
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES ||
        GetLastError() != ERROR_FILE_NOT_FOUND) {
      continue;
    }
    // Of several, the one written last is the newest save.
    WIN32_FIND_DATAW found;
    const std::wstring pattern =
        folder + std::wstring(kStem) + L"*" + std::wstring(kWhole) + L"-" + name;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) continue;
    std::wstring newest;
    FILETIME newestTime{};
    do {
      std::wstring named;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
          KindOfTemporary(found.cFileName, &named) != TemporaryKind::Complete ||
          CompareStringOrdinal(named.c_str(), -1, name, -1, TRUE) != CSTR_EQUAL) {
        continue;
      }
      if (newest.empty() || CompareFileTime(&found.ftLastWriteTime, &newestTime) > 0) {
        newest = found.cFileName;
        newestTime = found.ftLastWriteTime;
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (!newest.empty()) MoveFileExW((folder + newest).c_str(), target.c_str(), 0);
  }
}

}  // namespace dorvane
