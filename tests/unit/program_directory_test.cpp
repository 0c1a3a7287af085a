#include "program_directory.h"

#include <gtest/gtest.h>

namespace dorvane {
namespace {

TEST(ProgramDirectory, KeepsUpToTheLastSeparator) {
  // "乗" is 0x81 0x5C in code page 936: its second byte is the backslash's.
  ASSERT_EQ(std::string("乗"), std::string("\x81\x5c"));
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"C:\\Program Files\\Dorvane\\Dorvane.exe", "C:\\Program Files\\Dorvane\\"},
      {"C:\\Dorvane.exe", "C:\\"},
      {"C:Dorvane.exe", "C:"},
      {"Dorvane.exe", ""},
      {"", ""},
      {"\\\\server\\share\\a.exe", "\\\\server\\share\\"},
      {"C:\\工具\\监控.exe", "C:\\工具\\"},
      {"C:\\工具\\乗.exe", "C:\\工具\\"},
      {"C:\\乗\\a.exe", "C:\\乗\\"},
      {"C:\\dir\\a乗", "C:\\dir\\"},
      // A lead byte at the very end has no second byte to swallow.
      {"C:\\dir\\\x81", "C:\\dir\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramDirectoryFromPath(c.path), c.directory) << c.path;
  }
}

TEST(ProgramDirectory, LeadBytesOfCodePage936) {
  const struct {
    unsigned char byte;
    bool lead;
  } cases[] = {{0x5C, false}, {0x80, false}, {0x81, true},
               {0xB1, true},  {0xFE, true},  {0xFF, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsGbkLeadByte(c.byte), c.lead) << static_cast<int>(c.byte);
  }
}

}  // namespace
}  // namespace dorvane
