#include "text_list_file.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <new>

#include "fakes.h"
#include "shown_list.h"
#include "text_lines.h"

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
      // The copy reads a long file in pieces of 64 KiB: a CR LF across the first cut is one
      // line end, and a lone LF far into the file still counts.
      {"CR LF across 64 KiB",
       std::string(65535, 'a') + "\r\nb\r\n",
       {std::string(65535, 'a'), "b"}},
      {"lone LF after 64 KiB",
       "a\r\n" + std::string(70000, 'b') + "\nc\r\n",
       {"a", std::string(70000, 'b'), "c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitTextList(c.bytes), c.lines) << c.name;
    // The program's copy splits the same way and saves what a join gives.
    const TextLines copy = TextLines::FromFileBytes(c.bytes);
    EXPECT_EQ(copy.ToVector(), c.lines) << c.name;
    EXPECT_EQ(copy.FileBytes(), JoinTextList(c.lines)) << c.name;
  }
}

// Every file of up to seven bytes over the bytes that matter to the rules, and a few more.
std::vector<std::string> SmallFiles() {
  using namespace std::string_literals;
  std::vector<std::string> files = {"a\r\nb\r\n", "a\rb",         "x\n\r\ny",  "\r",
                                    "\n",         "网络通路\r\n", "a\r\0\nb"s, "\r\n\0"s};
  const char kBytes[] = {'a', '\r', '\n', '\0'};
  for (std::size_t length = 0; length <= 7; ++length) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < length; ++i) combinations *= 4;
    for (std::size_t n = 0; n < combinations; ++n) {
      std::string file;
      for (std::size_t i = 0, rest = n; i < length; ++i, rest /= 4) file += kBytes[rest % 4];
      files.push_back(file);
    }
  }
  return files;
}

// The streamed read gives what the whole-file read gives, byte for byte, wherever the pieces
// are cut: every file of up to seven bytes over the bytes that matter to the rules, cut once and
// twice at every place, and the cases above. A CR at the end of one piece with its LF at the
// start of the next is the boundary that differs from a whole-file split if handled wrongly.
TEST(TextListStream, GivesTheWholeReadsBytesWhereverThePiecesAreCut) {
  auto streamed = [](std::string_view bytes, std::vector<std::size_t> cuts) {
    std::string out;
    TextListStream stream;
    std::size_t at = 0;
    cuts.push_back(bytes.size());
    for (std::size_t cut : cuts) {
      if (!stream.Feed(bytes.substr(at, cut - at), out)) break;
      at = cut;
    }
    stream.Finish(out);
    return out;
  };
  for (const auto& file : SmallFiles()) {
    const std::string whole(TextLines::FromFileBytes(file).FileBytes());
    ASSERT_EQ(streamed(file, {}), whole) << "one piece, " << ::testing::PrintToString(file);
    for (std::size_t a = 0; a <= file.size(); ++a) {
      ASSERT_EQ(streamed(file, {a}), whole)
          << "cut at " << a << ", " << ::testing::PrintToString(file);
      for (std::size_t b = a; b <= file.size(); ++b) {
        ASSERT_EQ(streamed(file, {a, b}), whole)
            << "cut at " << a << " and " << b << ", " << ::testing::PrintToString(file);
      }
    }
  }
}

// A file is written in place only by adding after it when its bytes are already what the rules
// make of them (but perhaps for the last line's end): a file of lone CRs or LFs, or with a NUL,
// would change under the append. The check reads in pieces; a CR at a piece's end waits for the
// next piece.
TEST(TextListRules, AsWrittenExactlyWhenTheBytesAreTheirOwnEntries) {
  for (const auto& file : SmallFiles()) {
    const std::string whole(TextLines::FromFileBytes(file).FileBytes());
    const bool own = whole == file || whole == file + "\r\n";
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
      TextListRules rules;
      const std::string_view bytes(file);
      const auto ignore = [](auto) {};
      if (rules.Feed(bytes.substr(0, cut), ignore, ignore)) {
        rules.Feed(bytes.substr(cut), ignore, ignore);
      }
      ASSERT_EQ(rules.AsWritten(), own)
          << "cut at " << cut << ", " << ::testing::PrintToString(file);
      if (own) {
        EXPECT_EQ(rules.LastEnded(), whole == file)
            << "cut at " << cut << ", " << ::testing::PrintToString(file);
      }
    }
  }
}

TEST(TextLines, EditsKeepEntriesAndFileBytesInStep) {
  // Each step on the copy and on a plain vector side by side, from a loaded file on.
  TextLines copy = TextLines::FromFileBytes("one\r\ntwo\r\nthree");
  Lines plain = {"one", "two", "three"};
  const struct {
    const char* op;  // "append", "erase", "clear"
    std::string text;
    std::size_t index;
  } steps[] = {
      {"append", "网络通路", 0}, {"erase", "", 0},   {"append", "", 0}, {"erase", "", 3},
      {"erase", "", 1},          {"append", "x", 0}, {"clear", "", 0},  {"append", "after", 0},
  };
  for (const auto& s : steps) {
    const std::string op = s.op;
    if (op == "append") {
      copy.Append(s.text);
      plain.push_back(s.text);
    } else if (op == "erase") {
      copy.Erase(s.index);
      plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(s.index));
    } else {
      copy.Clear();
      plain.clear();
    }
    ASSERT_EQ(copy.Count(), plain.size()) << op;
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(copy.At(i), plain[i]) << op << i;
    EXPECT_EQ(copy.FileBytes(), JoinTextList(plain)) << op;
  }
}

TEST(TextLines, CStringsAreTheEntriesAndTheCopyIsUnchangedAfterwards) {
  TextLines copy = TextLines::FromEntries({"a", "", "日志", "last"});
  const std::string before(copy.FileBytes());
  Lines seen;
  copy.ForEachCString(1, [&](const char* text, std::size_t length) {
    EXPECT_EQ(std::strlen(text), length);
    seen.emplace_back(text);
  });
  EXPECT_EQ(seen, (Lines{"", "日志", "last"}));
  EXPECT_EQ(copy.FileBytes(), before);
}

// A caller that fails half-way (a row the window had no memory for) leaves the copy as it was:
// no entry keeps the NUL that stood in for its CR during the call.
TEST(TextLines, ACallerThatFailsHalfWayLeavesTheCopyUnchanged) {
  for (std::size_t failAt : {0u, 1u, 3u}) {
    TextLines copy = TextLines::FromEntries({"a", "", "日志", "last"});
    const std::string before(copy.FileBytes());
    std::size_t calls = 0;
    EXPECT_THROW(copy.ForEachCString(0,
                                     [&](const char*, std::size_t) {
                                       if (calls++ == failAt) throw std::bad_alloc();
                                     }),
                 std::bad_alloc);
    EXPECT_EQ(calls, failAt + 1);
    EXPECT_EQ(copy.FileBytes(), before) << "failed at entry " << failAt;
  }
}

TEST(TextLines, ALongFileGrowsByLittleWhenARunAddsLines) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += "2026/1/2 8:00:00: line " + std::to_string(i) + "\r\n";
  bytes.shrink_to_fit();  // as read from the file: its size, no more
  const std::size_t size = bytes.size();
  TextLines copy = TextLines::FromFileBytes(std::move(bytes));
  copy.Append("2026/1/2 8:00:01: 启动软件");
  EXPECT_EQ(copy.Count(), 100001u);
  // The file's bytes, an offset per line and an eighth to grow into; doubling would be 2x.
  EXPECT_LT(copy.MemoryBytes(), size + size / 8 + 100001 * sizeof(std::size_t) * 9 / 8 + 8192);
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
  FakeList view(journal, "list");
  ShownList list(view);
  list.Assign(TextLines::FromEntries({"old 1", "old 2"}));

  EXPECT_THROW(LoadTextList(list, files, "C:\\missing.dat"), AppError);
  EXPECT_EQ(view.items, (Lines{"old 1", "old 2"}));
  EXPECT_EQ(list.Lines().ToVector(), (Lines{"old 1", "old 2"}));

  files.files["C:\\busy.dat"] = "x\r\n";
  files.unreadable.insert("C:\\busy.dat");
  EXPECT_THROW(LoadTextList(list, files, "C:\\busy.dat"), AppError);
  EXPECT_EQ(view.items, (Lines{"old 1", "old 2"}));

  files.files["C:\\new.dat"] = "one\ntwo";
  LoadTextList(list, files, "C:\\new.dat");
  EXPECT_EQ(view.items, (Lines{"one", "two"}));
  EXPECT_EQ(list.Lines().ToVector(), (Lines{"one", "two"}));
}

TEST(TextListFile, SaveWritesEveryEntry) {
  Journal journal;
  FakeFiles files(journal);
  SaveTextList(TextLines(), files, "C:\\empty.dat");
  EXPECT_EQ(files.files.at("C:\\empty.dat"), "");

  SaveTextList(TextLines::FromEntries({"a", "", "b"}), files, "C:\\out.dat");
  EXPECT_EQ(files.files.at("C:\\out.dat"), "a\r\n\r\nb\r\n");
}

}  // namespace
}  // namespace dorvane
