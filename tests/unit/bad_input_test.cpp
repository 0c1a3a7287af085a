// Hostile files at start: whatever UrlList.dat, LogList.dat and SetUp.ini hold, the start
// sequence ends with the lists and the interval the reading rules give, and never throws.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes.h"

namespace dorvane {
namespace {

using testing::kIniFile;
using testing::kLogFile;
using testing::kStamp;
using testing::kUrlFile;
using testing::Rig;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

const std::string kStartLine = std::string(kStamp) + ": 启动软件";

std::string ManyLines(int count) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * 10);
  for (int i = 0; i < count; ++i) bytes += "line" + std::to_string(i) + "\r\n";
  return bytes;
}

// A list as the start left it: how many entries, and the first and last (enough to tell a
// huge list apart without comparing a million strings).
struct Shape {
  size_t count;
  std::string first;
  std::string last;
};

Shape ShapeOf(const Lines& items) {
  if (items.empty()) return {0, "", ""};
  return {items.size(), items.front(), items.back()};
}

void ExpectShape(const Lines& items, const Shape& want, const std::string& what) {
  const Shape got = ShapeOf(items);
  EXPECT_EQ(got.count, want.count) << what;
  // A 50 MB line in a failure message helps nobody.
  EXPECT_TRUE(got.first == want.first) << what << ": first entry differs (size " << got.first.size()
                                       << " vs " << want.first.size() << ")";
  EXPECT_TRUE(got.last == want.last) << what << ": last entry differs (size " << got.last.size()
                                     << " vs " << want.last.size() << ")";
}

TEST(BadInput, ListFilesLoadAsTheReadingRulesSay) {
  const std::string hugeLine(50u << 20, 'x');
  // Bytes that are no GBK text: lone lead bytes, 0x80 and 0xFF, a lead byte before the line
  // end. The list keeps them as they are; the line ends are still found.
  const std::string notGbk = "\x81\r\n\xFF\xFE\x80\r\n\xC4"s;
  const struct {
    const char* name;
    std::string bytes;
    Shape addresses;  // the log is the same file's lines, then the start line
  } cases[] = {
      {"NUL ends the text", "a\r\nb\0c\r\nd\r\n"s, {2, "a", "b"}},
      {"NUL first", "\0a\r\n"s, {0, "", ""}},
      {"lone CR", "a\rb\rc"s, {3, "a", "c"}},
      {"lone LF", "a\nb\n"s, {2, "a", "b"}},
      {"LF CR is two line ends", "a\n\rb\r\n"s, {3, "a", "b"}},
      {"CR CR LF is an empty line", "a\r\r\nb"s, {3, "a", "b"}},
      {"no final line end", "a\r\nb"s, {2, "a", "b"}},
      {"only line ends", "\r\n\n\r\r\n"s, {4, "", ""}},
      {"empty file", ""s, {0, "", ""}},
      {"one 50 MB line", hugeLine, {1, hugeLine, hugeLine}},
      {"a million lines", ManyLines(1000000), {1000000, "line0", "line999999"}},
      {"not GBK", notGbk, {3, "\x81", "\xC4"}},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Seed(Monitor::List::Addresses, {"http://default"});
    rig.files.files[kUrlFile] = c.bytes;
    rig.files.files[kLogFile] = c.bytes;

    ASSERT_NO_THROW(rig.monitor.StartSequence()) << c.name;

    ExpectShape(rig.addresses.items, c.addresses, std::string(c.name) + ", addresses");
    Shape log{c.addresses.count + 1, c.addresses.count ? c.addresses.first : kStartLine,
              kStartLine};
    ExpectShape(rig.log.items, log, std::string(c.name) + ", log");
  }
}

// A file that cannot be opened at all (a folder by that name, say) keeps what the list held.
TEST(BadInput, UnopenableListFilesKeepTheDefaults) {
  Rig rig;
  rig.Seed(Monitor::List::Addresses, {"http://default"});
  rig.files.files[kUrlFile] = "";
  rig.files.files[kLogFile] = "";
  rig.files.unreadable = {kUrlFile, kLogFile};
  ASSERT_NO_THROW(rig.monitor.StartSequence());
  EXPECT_EQ(rig.addresses.items, Lines{"http://default"});
  EXPECT_EQ(rig.log.items, Lines{kStartLine});
}

// The value text as the profile functions hand it over (they trim blanks and cut at 2047
// characters; see the Windows-side scenario), then our reading and clamping.
TEST(BadInput, SettingsValuesGiveTheRulesInterval) {
  const struct {
    const char* name;
    bool present;
    std::string value;
    int shown;
  } cases[] = {
      {"time= missing", false, "", 15},
      {"empty", true, "", 15},
      {"letters", true, "abc", 15},
      {"0x prefix", true, "0x1E", 30},
      {"dollar", true, "$1E", 30},
      {"x prefix", true, "x1e", 30},
      {"leading blank", true, " 30", 30},
      {"trailing blank", true, "30 ", 15},
      {"negative", true, "-5", 10},
      {"beyond 32 bits", true, "99999999999", 15},
      {"0xFFFFFFFF wraps to -1", true, "0xFFFFFFFF", 10},
      {"$80000000 wraps to the least", true, "$80000000", 10},
      {"nine hex digits", true, "$000000010", 15},
      {"3000 characters", true, std::string(2998, '0') + "30", 30},
      {"2047 of them", true, std::string(2047, '0'), 10},
      {"0x alone", true, "0x", 15},
      {"above range", true, "1000", 600},
  };
  for (const auto& c : cases) {
    Rig rig;
    if (c.present) rig.profile.values[{kIniFile, "TimeSet", "time"}] = c.value;
    rig.monitor.StartInterval();
    EXPECT_EQ(rig.intervalField.value, c.shown) << c.name;
    EXPECT_EQ(rig.timer.interval, static_cast<unsigned>(c.shown) * 1000u) << c.name;
  }
}

}  // namespace
}  // namespace dorvane
