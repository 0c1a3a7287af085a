// Libraries of Windows loaded while the program runs. A library named without its folder is
// looked for in the program's own folder first, and that folder may be one anyone can write to
// (a shared Downloads folder): a file there with the name of a system library would be loaded
// and run as the user. These load from the system folder only.
// https://learn.microsoft.com/windows/win32/dlls/dynamic-link-library-security
#pragma once

#include <windows.h>

namespace dorvane {

// Makes the system folder the only place a library named without its folder is looked for in
// this process, for the loads of Windows' own libraries on the program's behalf too. Windows 7
// has the call only with its update KB2533623; without it this does nothing.
void LoadLibrariesFromSystemFolderOnly();

// The library `name` (for example L"shcore.dll") from the system folder, or nullptr when it is
// not there; never a file of that name from anywhere else.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace dorvane
