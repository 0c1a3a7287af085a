#include "files.h"

#include "encodings.h"
#include "file_handle.h"
#include "paths.h"
#include "safe_save.h"
#include "text_list_file.h"
#include "text_reader.h"

namespace dorvane {

namespace {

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

// The volume and the file's number on it: one file, whatever path reaches it. False when it is
// not there. No access is asked for, so a file another program holds is identified all the same.
bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  FileHandle file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.Valid() && GetFileInformationByHandle(file.Get(), &info);
}

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp stamp;
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.writeTime = (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                    info.ftLastWriteTime.dwLowDateTime;
  return stamp;
}

bool SameFileWide(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION other{};
  return FileIdentity(a, one) && FileIdentity(b, other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

}  // namespace

std::string Win32FileSystem::ReadAll(const std::string& path) {
  return ReadWholeTextFile(ExtendedLengthPath(FullPathWide(WideFromUtf8(path))));
}

void Win32FileSystem::RemoveLeftTemporariesOnce(const std::wstring& folder) {
  // What an earlier run left stays left until this one's first save there; a save of this run
  // removes its own temporary file however it ends, so once a run is enough.
  if (!swept_.insert(folder).second) return;
  RemoveLeftTemporaries(folder);
}

void Win32FileSystem::WriteAll(const std::string& path, std::string_view bytes) {
  RemoveLeftTemporariesOnce(SafeSave(
      path, [&](const Sink& put) { return put(bytes); }, nullptr));
}

bool Win32FileSystem::SameFile(const std::string& a, const std::string& b) {
  return SameFileWide(ExtendedLengthPath(FullPathWide(WideFromUtf8(a))),
                      ExtendedLengthPath(FullPathWide(WideFromUtf8(b))));
}

// The write time is the file system's: FAT counts it in steps of 2 s, so there a change of the
// same size made within the same step as ours is told only by the file's number, when it is a
// new file. On ReFS, whose file numbers are longer than this call gives, the number may not tell
// two files apart; the size and the write time still do.
std::optional<FileStamp> Win32FileSystem::Stamp(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!FileIdentity(SystemPath(path), info)) return std::nullopt;
  return StampOf(info);
}

bool Win32FileSystem::AppendIfUnchanged(const std::string& path, const FileStamp& known,
                                        std::string_view bytes) {
  // Others may read meanwhile, nobody else write. The stamp is compared on this handle, so the
  // file written is the one compared, whatever happens to its name meanwhile.
  FileHandle file(CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.Valid() || !GetFileInformationByHandle(file.Get(), &info) || StampOf(info) != known) {
    return false;
  }
  // The system refuses to open a read-only file for writing; where it let this open through
  // all the same, the user's protection still stands.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return false;
  // The new bytes go after the old ones, which are never touched. What could not all be written
  // is cut off again, so a failed append leaves the file as it was and the next save adds every
  // line once.
  if (!MoveTo(file.Get(), known.size) || !WriteEverything(file.Get(), bytes) ||
      !FlushFileBuffers(file.Get())) {
    SetLength(file.Get(), known.size);
    FlushFileBuffers(file.Get());
    throw AppError("Stream write error");
  }
  if (!file.Close()) throw AppError("Stream write error");
  return true;
}

void Win32FileSystem::WriteAllThen(const std::string& path, std::string_view bytes,
                                   std::string_view then) {
  RemoveLeftTemporariesOnce(SafeSave(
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
  FileHandle source(OpenForReading(from, code));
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
  RemoveLeftTemporariesOnce(SafeSave(
      path,
      [&](const Sink& put) {
        if (!sameFile) return CopyEntriesThenWrite(source.Get(), bytes, put);
        DWORD again = 0;
        FileHandle reopened(OpenForReading(from, again));
        if (again) ThrowFileError("Cannot open file", from, again);
        return CopyEntriesThenWrite(reopened.Get(), bytes, put);
      },
      sameFile ? &bytes : nullptr));
}

}  // namespace dorvane
