#include "text_list_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes.h"

namespace dorvane {
namespace {

using Lines = std::vector<std::string>;
using testing::FakeFiles;
using testing::FakeList;
using testing::Journal;

struct SplitCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(TextListFile, SplitsEveryKindOfLineEnd) {
  using namespace std::string_literals;
  const SplitCase cases[] = {
      {"empty file", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"last line without end", "a\r\nb", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"lone LF", "a\nb\n", {"a", "b"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"LF LF", "a\n\nb", {"a", "", "b"}},
      {"CR LF LF", "a\r\n\nb", {"a", "", "b"}},
      {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"only a line end", "\r\n", {""}},
      {"stops at NUL", "a\r\nb\0c\r\nd"s, {"a", "b"}},
      {"NUL first", "\0abc"s, {}},
      {"double-byte text untouched", "网络通路\r\n", {"网络通路"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitTextList(c.bytes), c.lines) << c.name;
  }
}

TEST(TextListFile, JoinsWithCrLfAfterEveryEntry) {
  const struct {
    Lines lines;
    std::string bytes;
  } cases[] = {
      {{}, ""},
      {{""}, "\r\n"},
      {{"a"}, "a\r\n"},
      {{"http://127.0.0.1", "", "日志"}, "http://127.0.0.1\r\n\r\n日志\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinTextList(c.lines), c.bytes);
    EXPECT_EQ(SplitTextList(c.bytes), c.lines) << "read back";
  }
}

TEST(TextListFile, LoadReplacesTheListAndAFailedOpenKeepsIt) {
  Journal journal;
  FakeFiles files(journal);
  FakeList list(journal, "list");
  list.items = {"old 1", "old 2"};

  EXPECT_THROW(LoadTextList(list, files, "C:\\missing.dat"), AppError);
  EXPECT_EQ(list.items, (Lines{"old 1", "old 2"}));

  files.files["C:\\busy.dat"] = "x\r\n";
  files.unreadable.insert("C:\\busy.dat");
  EXPECT_THROW(LoadTextList(list, files, "C:\\busy.dat"), AppError);
  EXPECT_EQ(list.items, (Lines{"old 1", "old 2"}));

  files.files["C:\\new.dat"] = "one\ntwo";
  LoadTextList(list, files, "C:\\new.dat");
  EXPECT_EQ(list.items, (Lines{"one", "two"}));
}

TEST(TextListFile, SaveWritesEveryEntry) {
  Journal journal;
  FakeFiles files(journal);
  FakeList list(journal, "list");
  SaveTextList(list, files, "C:\\empty.dat");
  EXPECT_EQ(files.files.at("C:\\empty.dat"), "");

  list.items = {"a", "", "b"};
  SaveTextList(list, files, "C:\\out.dat");
  EXPECT_EQ(files.files.at("C:\\out.dat"), "a\r\n\r\nb\r\n");
}

}  // namespace
}  // namespace dorvane
