// The system's own wording of an error code, for the texts the user is shown.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane {

// The system's text for error `code`, without its trailing blanks, line ends and full stop.
std::string SystemErrorText(DWORD code);

}  // namespace dorvane
