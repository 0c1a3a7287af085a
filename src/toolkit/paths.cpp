#include "paths.h"

#include "encodings.h"

namespace dorvane {

namespace {

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::wstring FullPathWide(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (n == 0 || n >= needed) return path;
  full.resize(n);
  return full;
}

std::wstring ExtendedLengthPath(const std::wstring& full) {
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  return full;
}

std::wstring ShownPath(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (StartsWith(path, L"\\\\?\\")) return path.substr(4);
  return path;
}

std::string PathForText(const std::string& path) { return AnsiFromWide(WideFromUtf8(path)); }

std::string FullPathName(const std::string& path) {
  return Utf8FromWide(FullPathWide(WideFromUtf8(path)));
}

std::wstring SystemPath(const std::string& path) {
  const std::wstring full = FullPathWide(WideFromUtf8(path));
  // Below the limit the plain form goes to every call, the profile functions included.
  return full.size() < MAX_PATH - 12 ? full : ExtendedLengthPath(full);
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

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

}  // namespace dorvane
