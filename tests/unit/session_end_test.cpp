// The end of the session: both lists reach their files before the user is asked, since the
// system may end the program while the question waits; what the exit writes afterwards adds
// nothing a second time, and a failed save holds nothing up.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes.h"
#include "text_list_file.h"

namespace dorvane {
namespace {

using testing::kEarlier;
using testing::kLogFile;
using testing::kUrlFile;
using testing::Line;
using testing::Rig;
using Lines = std::vector<std::string>;

// The journal's entries that start with `prefix`, in order.
Lines Entries(const Rig& rig, const std::string& prefix) {
  Lines out;
  for (const auto& entry : rig.journal) {
    if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
  }
  return out;
}

// How each file stood at start; held files are free again once the start has run.
enum class AtStart { Loaded, Held, Missing };

// The lists are in their files before the question, as the exit writes them but without the
// close line; the program is then ended unasked (the run stops here) or the user answers No and
// closes later, and neither file ever holds a line twice.
TEST(SessionEnd, TheListsAreSavedBeforeTheQuestion) {
  const struct {
    const char* name;
    AtStart start;
    Lines urlsAsked;  // UrlList.dat while the question waits
    Lines logAsked;   // LogList.dat while the question waits
  } cases[] = {
      {"both files read at start",
       AtStart::Loaded,
       {"http://127.0.0.1", "http://127.0.0.2"},
       {"earlier 1", "earlier 2", Line(": 启动软件")}},
      {"both files held at start",
       AtStart::Held,
       {"http://127.0.0.1", "http://127.0.0.2"},
       {"earlier 1", "earlier 2", Line(": 启动软件")}},
      {"first run",
       AtStart::Missing,
       {"http://built-in", "http://127.0.0.2"},
       {Line(": 启动软件")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.Seed(Monitor::List::Addresses, {"http://built-in"});
    if (c.start != AtStart::Missing) {
      rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
      rig.files.files[kLogFile] = kEarlier;
    }
    if (c.start == AtStart::Held) rig.files.unreadable = {kUrlFile, kLogFile};
    rig.monitor.StartSequence();
    rig.files.unreadable.clear();
    rig.addressField.text = "127.0.0.2";
    rig.monitor.AddAddress(Monitor::AddFrom::Command);

    rig.journal.clear();
    Lines urlsAsked, logAsked;
    rig.prompts.whileAsking = [&] {
      urlsAsked = SplitTextList(rig.files.files[kUrlFile]);
      logAsked = SplitTextList(rig.files.files[kLogFile]);
    };
    rig.prompts.answers = {Answer::No};
    EXPECT_FALSE(rig.monitor.SessionMayEnd(true));
    EXPECT_EQ(urlsAsked, c.urlsAsked);
    EXPECT_EQ(logAsked, c.logAsked);
    EXPECT_EQ(rig.journal.back(), "confirm 是否确定退出程序？");
    rig.prompts.whileAsking = nullptr;

    // The program runs on, logs a line, and the session ends after all; a later exit writes
    // the same again.
    rig.monitor.AppendLogLine(": 网络通路");
    rig.prompts.answers = {Answer::Yes};
    ASSERT_TRUE(rig.monitor.SessionMayEnd(true));
    rig.monitor.SessionEnds();
    Lines log = c.logAsked;
    log.push_back(Line(": 网络通路"));
    log.push_back(Line(": 关闭软件"));
    EXPECT_EQ(SplitTextList(rig.files.files[kUrlFile]), c.urlsAsked);
    EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), log);
    rig.monitor.ExitSequence();
    EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), log);
  }
}

// An export after the early save of a log held at start holds every line once.
TEST(SessionEnd, AnExportAfterTheEarlySaveHoldsEveryLineOnce) {
  Rig rig;
  rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
  rig.files.files[kLogFile] = kEarlier;
  rig.files.unreadable = {kLogFile};
  rig.monitor.StartSequence();
  rig.files.unreadable.clear();
  rig.prompts.answers = {Answer::No};
  ASSERT_FALSE(rig.monitor.SessionMayEnd(true));
  rig.monitor.AppendLogLine(": 网络通路");

  rig.prompts.savePath = "C:\\export.txt";
  rig.monitor.ExportLog();
  EXPECT_EQ(SplitTextList(rig.files.files["C:\\export.txt"]),
            (Lines{"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 网络通路")}));
}

// A save that fails before the question shows no box: the question comes all the same, and
// the exit reports the failure as usual.
TEST(SessionEnd, AFailedEarlySaveIsLeftToTheExit) {
  for (const std::string& failing : {kUrlFile, kLogFile}) {
    SCOPED_TRACE(failing);
    Rig rig;
    rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
    rig.monitor.StartSequence();
    // A list the file does not hold yet, so that both files need their save.
    rig.addressField.text = "127.0.0.2";
    rig.monitor.AddAddress(Monitor::AddFrom::Command);
    rig.files.unwritable = {failing};
    rig.journal.clear();
    rig.prompts.answers = {Answer::No};
    EXPECT_NO_THROW(EXPECT_FALSE(rig.monitor.SessionMayEnd(true)));
    // Both saves were tried, the failing one did not stop the other.
    EXPECT_EQ(Entries(rig, "files.write"),
              (Lines{"files.write " + kUrlFile, "files.write " + kLogFile}));
    EXPECT_EQ(rig.prompts.confirms.size(), 1u);

    rig.prompts.answers = {Answer::Yes};
    ASSERT_TRUE(rig.monitor.ExitConfirmation());
    EXPECT_THROW(rig.monitor.ExitSequence(), AppError);
  }
}

// The session's saves must fit in the few seconds Windows leaves, whatever the log's size: a
// log file that nothing has changed since this run read or wrote it gets only the lines it
// lacks, after its own. Any doubt about what the file holds rewrites it whole, as ever; after
// that save the file is known again, so the close line is only added.
TEST(SessionEnd, AnUnchangedLogGetsOnlyItsNewLines) {
  enum class Meanwhile { Nothing, Replaced, Cleared };
  const std::string earlierNul("earlier 1\nearlier 2\0xy", 22);
  const struct {
    const char* name;
    std::optional<std::string> file;  // LogList.dat at start; none: the first run
    bool held;                        // another program holds it while the start reads it
    Meanwhile meanwhile;
    bool whole;  // the query's save writes the file whole
    Lines saved;
  } cases[] = {
      {"as the program writes it",
       kEarlier,
       false,
       Meanwhile::Nothing,
       false,
       {"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 网络通路")}},
      {"other line ends",
       "earlier 1\nearlier 2\n",
       false,
       Meanwhile::Nothing,
       true,
       {"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 网络通路")}},
      {"a last line without its end",
       "earlier 1\r\nearlier 2",
       false,
       Meanwhile::Nothing,
       true,
       {"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 网络通路")}},
      // The lines the rules make of it are as long as the file: the NUL alone says that new
      // lines after it would never be read.
      {"a NUL",
       earlierNul,
       false,
       Meanwhile::Nothing,
       true,
       {"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 网络通路")}},
      {"replaced by another program",
       kEarlier,
       false,
       Meanwhile::Replaced,
       true,
       {"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 网络通路")}},
      {"cleared",
       kEarlier,
       false,
       Meanwhile::Cleared,
       true,
       {Line(": 日志清除操作"), Line(": 网络通路")}},
      {"first run",
       std::nullopt,
       false,
       Meanwhile::Nothing,
       true,
       {Line(": 启动软件"), Line(": 网络通路")}},
      {"held at start",
       kEarlier,
       true,
       Meanwhile::Nothing,
       true,
       {"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 网络通路")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
    if (c.file) rig.files.files[kLogFile] = *c.file;
    if (c.held) rig.files.unreadable = {kLogFile};
    rig.monitor.StartSequence();
    rig.files.unreadable.clear();
    if (c.meanwhile == Meanwhile::Replaced) {
      // The same size, so only its being another file tells.
      rig.files.Replace(kLogFile, "earlier 3\r\nearlier 4\r\n");
    } else if (c.meanwhile == Meanwhile::Cleared) {
      rig.prompts.answers = {Answer::Yes};
      rig.monitor.ClearLog();
    }
    rig.monitor.AppendLogLine(": 网络通路");

    rig.journal.clear();
    ASSERT_TRUE(rig.monitor.SessionMayEnd(false));
    EXPECT_EQ(Entries(rig, "files.write " + kLogFile).size(), c.whole ? 1u : 0u);
    EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), c.saved);

    rig.journal.clear();
    rig.monitor.SessionEnds();
    EXPECT_EQ(Entries(rig, "files.write"), Lines{}) << "a file written whole at the end";
    Lines closed = c.saved;
    closed.push_back(Line(": 关闭软件"));
    EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), closed);
  }
}

// A log file another program changes while the question waits is written whole at the end.
TEST(SessionEnd, ALogChangedWhileTheQuestionWaitsIsWrittenWhole) {
  Rig rig;
  rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
  rig.files.files[kLogFile] = kEarlier;
  rig.monitor.StartSequence();
  rig.prompts.whileAsking = [&] { rig.files.files[kLogFile] += "another\r\n"; };
  rig.prompts.answers = {Answer::Yes};
  ASSERT_TRUE(rig.monitor.SessionMayEnd(true));
  rig.journal.clear();
  rig.monitor.SessionEnds();
  EXPECT_EQ(Entries(rig, "files.write " + kLogFile).size(), 1u);
  EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]),
            (Lines{"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 关闭软件")}));
}

// An installer closing the program through the restart manager, or a critical shut-down:
// nobody may be there to answer, so no question; the lists are saved.
TEST(SessionEnd, WithNobodyToAnswerNoQuestionIsAsked) {
  Rig rig;
  rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
  rig.monitor.StartSequence();
  EXPECT_TRUE(rig.monitor.SessionMayEnd(false));
  EXPECT_TRUE(rig.prompts.confirms.empty());
  EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), (Lines{Line(": 启动软件")}));

  rig.monitor.SessionEnds();
  EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]),
            (Lines{Line(": 启动软件"), Line(": 关闭软件")}));
}

// At the end of the session the log is saved even when the address list's save fails; the
// failure is raised afterwards.
TEST(SessionEnd, TheLogIsSavedWhenTheAddressSaveFails) {
  Rig rig;
  rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
  rig.monitor.StartSequence();
  rig.addressField.text = "127.0.0.2";
  rig.monitor.AddAddress(Monitor::AddFrom::Command);
  rig.files.unwritable = {kUrlFile};
  rig.prompts.answers = {Answer::Yes};
  ASSERT_TRUE(rig.monitor.SessionMayEnd(true));
  EXPECT_THROW(rig.monitor.SessionEnds(), AppError);
  EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]),
            (Lines{Line(": 启动软件"), Line(": 关闭软件")}));
}

}  // namespace
}  // namespace dorvane
