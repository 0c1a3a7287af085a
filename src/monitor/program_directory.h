#pragma once

#include <string>
#include <string_view>

#include "seams.h"

namespace dorvane {

// Everything of `modulePath` up to and including the last backslash or colon, so the result
// ends with its separator (empty when there is none). Double-byte aware: `isLeadByte` is the
// ANSI code page's lead-byte test (null for a single-byte code page), and a 0x5C after a lead
// byte is the second half of a character.
std::string ProgramDirectoryFromPath(std::string_view modulePath, LeadByteTest isLeadByte);

}  // namespace dorvane
