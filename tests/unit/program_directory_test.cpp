#include "program_directory.h"

#include <gtest/gtest.h>

#include "code_pages.h"

namespace dorvane {
namespace {

using testing::Cp932Lead;
using testing::Cp936Lead;

TEST(ProgramDirectory, KeepsUpToTheLastSeparatorInTheSystemsCodePage) {
  // "乗" is 0x81 0x5C in code page 936: its second byte is the backslash's. In code page 932
  // "ｱ" (0xB1) is one byte of its own, so a backslash after it is a separator, while 936 would
  // take the two bytes for one character.
  ASSERT_EQ(std::string("乗"), std::string("\x81\x5c"));
  const struct {
    const char* path;
    LeadByteTest lead;
    const char* directory;
  } cases[] = {
      {"C:\\Program Files\\Dorvane\\Dorvane.exe", Cp936Lead, "C:\\Program Files\\Dorvane\\"},
      {"C:\\Dorvane.exe", Cp936Lead, "C:\\"},
      {"C:Dorvane.exe", Cp936Lead, "C:"},
      {"Dorvane.exe", Cp936Lead, ""},
      {"", Cp936Lead, ""},
      {"\\\\server\\share\\a.exe", Cp936Lead, "\\\\server\\share\\"},
      {"C:\\工具\\监控.exe", Cp936Lead, "C:\\工具\\"},
      {"C:\\工具\\乗.exe", Cp936Lead, "C:\\工具\\"},
      {"C:\\乗\\a.exe", Cp936Lead, "C:\\乗\\"},
      {"C:\\dir\\a乗", Cp936Lead, "C:\\dir\\"},
      // A lead byte at the very end has no second byte to swallow.
      {"C:\\dir\\\x81", Cp936Lead, "C:\\dir\\"},
      // Code page 932: "表" is 0x95 0x5C there too; "ｱ" is a character of one byte.
      {"C:\\\x95\x5C\\a.exe", Cp932Lead, "C:\\\x95\x5C\\"},
      {"C:\\d\\\xB1\\a.exe", Cp932Lead, "C:\\d\\\xB1\\"},
      {"C:\\d\\\xB1\\a.exe", Cp936Lead, "C:\\d\\"},
      // A single-byte code page (1252) has no lead bytes at all.
      {"C:\\d\\\xE9\\a.exe", nullptr, "C:\\d\\\xE9\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramDirectoryFromPath(c.path, c.lead), c.directory) << c.path;
  }
}

}  // namespace
}  // namespace dorvane
