#include "program_directory.h"

namespace dorvane {

std::string ProgramDirectoryFromPath(std::string_view modulePath, LeadByteTest isLeadByte) {
  std::size_t end = 0;  // one past the last separator seen
  std::size_t i = 0;
  while (i < modulePath.size()) {
    const auto byte = static_cast<unsigned char>(modulePath[i]);
    if (isLeadByte && isLeadByte(byte) && i + 1 < modulePath.size()) {
      // The second byte may be 0x5C; it belongs to the character, not to the path's structure.
      i += 2;
      continue;
    }
    if (byte == '\\' || byte == ':') end = i + 1;
    ++i;
  }
  return std::string(modulePath.substr(0, end));
}

}  // namespace dorvane
