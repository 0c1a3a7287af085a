#pragma once

#include <string>
#include <string_view>

namespace dorvane {

// Code page 936 lead bytes: a 0x5C after one of these is the second half of a character.
bool IsGbkLeadByte(unsigned char byte);

// Everything of `modulePath` up to and including the last backslash or colon, so the result
// ends with its separator (empty when there is none). Double-byte aware.
std::string ProgramDirectoryFromPath(std::string_view modulePath);

}  // namespace dorvane
