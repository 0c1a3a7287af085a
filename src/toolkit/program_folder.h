// The folder the running executable lives in, where its three files are kept.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane {

// The running executable's full path, as the system reports it (at most 260 characters).
std::string ModulePath();
// The folder of the running executable, with its trailing backslash.
std::string ProgramDirectory();

}  // namespace dorvane
