// The folder the running executable lives in, where its three files are kept.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane {

// The running executable's full path, as the system reports it (at most 260 characters).
std::string ModulePath();
// The folder of the running executable, with its trailing backslash.
std::string ProgramDirectory();
// The running executable's full path in UTF-16, whatever its length and whatever script its
// folders are named in.
std::wstring ModulePathWide();

}  // namespace dorvane
