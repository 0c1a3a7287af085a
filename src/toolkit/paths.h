// The forms a path takes on its way to the system and back. Paths come in as UTF-8 (see
// seams.h) and reach the system through its wide calls, in the form that lifts MAX_PATH.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane {

// `path` made absolute the way the system would open it; `path` itself when the system cannot.
std::wstring FullPathWide(const std::wstring& path);
// `path` (UTF-8) made absolute the way the system would open it, in UTF-8.
std::string FullPathName(const std::string& path);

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

// The folder part of a full path, with its separator.
std::wstring FolderOf(const std::wstring& path);

// The file an open handle reaches, through any link, in the extended form; empty when the system
// cannot name it. A volume with no drive letter is named by its GUID path.
std::wstring FinalPath(HANDLE file);

}  // namespace dorvane
