// Whole-file loads and the safe save of the program's text list files. Paths come in as UTF-8
// (see seams.h) and reach the system through its wide calls, in the form that lifts MAX_PATH.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <string_view>

#include "seams.h"

namespace dorvane {

class Win32FileSystem : public FileSystem {
 public:
  std::string ReadAll(const std::string& path) override;
  void WriteAll(const std::string& path, std::string_view bytes) override;
  void WriteAfterTextList(const std::string& path, const std::string& earlier,
                          std::string_view bytes) override;
  void WriteAllThen(const std::string& path, std::string_view bytes,
                    std::string_view then) override;
  bool SameFile(const std::string& a, const std::string& b) override;

 private:
  // Removes this program's temporary files that an earlier run left in `folder`, at the first
  // successful save there.
  void RemoveLeftTemporariesOnce(const std::wstring& folder);
  std::set<std::wstring> swept_;
};

// `path` (UTF-8) made absolute the way the system would open it, in UTF-8.
std::string FullPathName(const std::string& path);

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// The program's texts (code page 936, see text.h) and UTF-16, both ways. A character the code
// page cannot hold becomes '?'.
std::wstring WideFromAnsi(std::string_view text);
std::string AnsiFromWide(std::wstring_view text);
// A UTF-8 path as an error text shows it: in code page 936, as well as it can hold it.
std::string PathForText(const std::string& path);

// The full path of `path` (UTF-8) as the system's wide calls take it; past MAX_PATH in the
// extended form (\\?\), which lifts the limit.
std::wstring SystemPath(const std::string& path);

// A full path in the extended form (\\?\), which the wide calls take at any length; other
// paths as they are.
std::wstring ExtendedLengthPath(const std::wstring& full);
// The path as the user knows it, without the extended form's prefix.
std::wstring ShownPath(const std::wstring& path);

// What a temporary file of this program's saves is called: "~Dorvane" + 8 hex digits + ".tmp".
bool IsOwnTemporaryName(std::wstring_view name);

}  // namespace dorvane
