// The running executable's path and the program directory cut from it, with the system's own
// lead bytes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../unit/code_pages.h"
#include "module_path.h"
#include "program_directory.h"
#include "text.h"

namespace dorvane {
namespace {

// The native tests of the double-byte rules take their lead bytes from tables; these must be
// what the system itself answers, or those tests prove nothing. The system's own test then
// splits a path in a code page other than the running one, where 0x5C is a trail byte too.
template <UINT kCodePage>
bool SystemLead(unsigned char byte) {
  return IsDBCSLeadByteEx(kCodePage, byte) != FALSE;
}

TEST(CodePages, TheSystemsLeadBytesAreTheOnesTheLogicIsTestedWith) {
  ASSERT_EQ(GetACP(), 936u) << "the tests run in the Chinese ANSI code page";
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(Cp936LeadByte(byte), testing::Cp936Lead(byte)) << "936, byte " << b;
    EXPECT_EQ(SystemLead<936>(byte), testing::Cp936Lead(byte)) << "936, byte " << b;
    EXPECT_EQ(SystemLead<932>(byte), testing::Cp932Lead(byte)) << "932, byte " << b;
    EXPECT_FALSE(SystemLead<1252>(byte)) << "1252, byte " << b;
  }
  const struct {
    const char* path;
    LeadByteTest lead;
    const char* directory;
  } cases[] = {
      // "表" in 932 and "乗" in 936 end in 0x5C; "ｱ" (0xB1) is one byte in 932, a lead in 936.
      {"C:\\\x95\x5C\\a.exe", SystemLead<932>, "C:\\\x95\x5C\\"},
      {"C:\\d\\\xB1\\a.exe", SystemLead<932>, "C:\\d\\\xB1\\"},
      {"C:\\d\\\xB1\\a.exe", Cp936LeadByte, "C:\\d\\"},
      {"C:\\\x81\x5C\\a.exe", Cp936LeadByte, "C:\\\x81\x5C\\"},
      {"C:\\d\\\xE9\\a.exe", SystemLead<1252>, "C:\\d\\\xE9\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramDirectoryFromPath(c.path, c.lead), c.directory) << c.path;
  }
}

TEST(ModulePath, ProgramDirectoryIsTheExecutablesFolder) {
  const std::string path = ModulePath();
  const std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_EQ(path.rfind(dir, 0), 0u);
  EXPECT_EQ(path.substr(dir.size()).find('\\'), std::string::npos);
}

}  // namespace
}  // namespace dorvane
