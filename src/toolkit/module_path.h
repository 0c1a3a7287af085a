// The running executable's path, and the program directory it lives in, where its three files
// are kept.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane {

// The running executable's full path in UTF-16, whatever its length and whatever script its
// folders are named in.
std::wstring ModulePathWide();
// The same in UTF-8, the form every path of the logic takes.
std::string ModulePath();
// The program directory: the running executable's, with its trailing backslash, in UTF-8.
std::string ProgramDirectory();

}  // namespace dorvane
