#include "profile.h"

#include "files.h"

namespace dorvane {

// The path goes through the wide calls, so a folder named in any script is reached; section,
// key and value are the program's texts in the ANSI code page, and the file keeps them so.
std::string Win32Profile::ReadString(const std::string& path, const std::string& section,
                                     const std::string& key, const std::string& fallback) {
  wchar_t buffer[2048];
  const DWORD n = GetPrivateProfileStringW(
      WideFromAnsi(section).c_str(), WideFromAnsi(key).c_str(), WideFromAnsi(fallback).c_str(),
      buffer, sizeof buffer / sizeof buffer[0], SystemPath(path).c_str());
  return AnsiFromWide(std::wstring_view(buffer, n));
}

void Win32Profile::WriteString(const std::string& path, const std::string& section,
                               const std::string& key, const std::string& value) {
  if (!WritePrivateProfileStringW(WideFromAnsi(section).c_str(), WideFromAnsi(key).c_str(),
                                  WideFromAnsi(value).c_str(), SystemPath(path).c_str())) {
    throw AppError("Unable to write to " + PathForText(path));
  }
}

}  // namespace dorvane
