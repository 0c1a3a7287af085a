#include "profile.h"

#include "encodings.h"
#include "paths.h"
#include "sized_text.h"
#include "system_error.h"

namespace dorvane {

namespace {

// The settings file's path in a form the profile functions take. They do not take the extended
// form (\\?\), so below MAX_PATH the plain form goes to them, and past it the folder's short name
// (where the volume keeps short names), which reaches the same file. Empty when neither fits.
std::wstring ProfilePath(const std::string& path) {
  const std::wstring full = ShownPath(SystemPath(path));
  if (full.size() < MAX_PATH) return full;
  const std::size_t cut = full.find_last_of(L'\\');
  if (cut == std::wstring::npos) return {};
  const std::wstring folder = ExtendedLengthPath(full.substr(0, cut));
  const std::wstring brief = SizedText(
      [&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(folder.c_str(), buffer, size); });
  if (brief.empty()) return {};
  std::wstring reached = ShownPath(brief) + full.substr(cut);
  return reached.size() < MAX_PATH ? reached : std::wstring();
}

}  // namespace

// The path goes through the wide calls, so a folder named in any script is reached; section,
// key and value are the program's texts in the ANSI code page, and the file keeps them so.
std::string Win32Profile::ReadString(const std::string& path, const std::string& section,
                                     const std::string& key, const std::string& fallback) {
  // A file the profile functions cannot be given is read as a missing one.
  const std::wstring file = ProfilePath(path);
  if (file.empty()) return fallback;
  wchar_t buffer[2048];
  const DWORD n = GetPrivateProfileStringW(WideFromAnsi(section).c_str(), WideFromAnsi(key).c_str(),
                                           WideFromAnsi(fallback).c_str(), buffer,
                                           sizeof buffer / sizeof buffer[0], file.c_str());
  return AnsiFromWide(std::wstring_view(buffer, n));
}

void Win32Profile::WriteString(const std::string& path, const std::string& section,
                               const std::string& key, const std::string& value) {
  const std::wstring file = ProfilePath(path);
  if (file.empty()) {
    throw SystemError<AppError>(ReportText()
                                    .Own("Unable to write to ")
                                    .System(WideFromUtf8(path))
                                    .Own(". ")
                                    .System(SystemErrorWide(ERROR_FILENAME_EXCED_RANGE)));
  }
  if (!WritePrivateProfileStringW(WideFromAnsi(section).c_str(), WideFromAnsi(key).c_str(),
                                  WideFromAnsi(value).c_str(), file.c_str())) {
    throw SystemError<AppError>(ReportText().Own("Unable to write to ").System(WideFromUtf8(path)));
  }
}

}  // namespace dorvane
