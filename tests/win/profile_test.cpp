// The settings file through the system's profile calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "error_of.h"
#include "profile.h"
#include "test_support.h"

namespace dorvane {
namespace {

using test::ErrorOf;
using test::ReadBytes;
using test::ScratchFolder;

TEST(Win32Profile, WritesAndReadsBack) {
  ScratchFolder folder;
  Win32Profile ini;
  const std::string path = folder / "SetUp.ini";
  EXPECT_EQ(ini.ReadString(path, "TimeSet", "time", "none"), "none");  // no file yet

  // This entry sits in another section, so the two writes to TimeSet below must leave it as it
  // was, Chinese text included.
  ini.WriteString(path, "Other", "keep", "这个值不变");
  ini.WriteString(path, "TimeSet", "time", "15");
  ini.WriteString(path, "TimeSet", "time", "30");
  // The second write replaces the first, 15 giving way to 30. The empty default cannot be mistaken
  // for a stored value.
  EXPECT_EQ(ini.ReadString(path, "TimeSet", "time", ""), "30");
  EXPECT_EQ(ini.ReadString(path, "Other", "keep", ""), "这个值不变");
  EXPECT_EQ(ini.ReadString(path, "TimeSet", "missing", "15"), "15");
  // The raw bytes show the layout on disk: the key directly under its section header, with no
  // spaces around the equals sign.
  EXPECT_NE(ReadBytes(path).find("[TimeSet]\r\ntime=30"), std::string::npos) << ReadBytes(path);

  // Values are read into a 2048-byte buffer: 2047 characters at most.
  ini.WriteString(path, "TimeSet", "long", std::string(3000, '9'));
  EXPECT_EQ(ini.ReadString(path, "TimeSet", "long", ""), std::string(2047, '9'));
}

TEST(Win32Profile, WriteIntoAMissingFolderRaisesTheIniError) {
  ScratchFolder folder;
  Win32Profile ini;
  // The folder "gone" is never made, and the system's profile call creates a missing file but not
  // a missing folder.
  const std::string path = folder / "gone\\SetUp.ini";
  EXPECT_EQ(ErrorOf([&] { ini.WriteString(path, "TimeSet", "time", "30"); }),
            "Unable to write to " + path);
}

}  // namespace
}  // namespace dorvane
