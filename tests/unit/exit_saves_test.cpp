// What an exit writes: the address file only when it does not hold the list already, the log
// whatever the address file's save does, and the close line only with the exit that ends the
// program; an export onto the log file counts as the log's save.
#include <algorithm>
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

// How often the journal holds `entry`.
int Count(const Rig& rig, const std::string& entry) {
  return static_cast<int>(std::count(rig.journal.begin(), rig.journal.end(), entry));
}

const std::string kUrls = "http://127.0.0.1:1\r\nhttp://127.0.0.1:2\r\n";

// UrlList.dat is read at exit: a list it holds is not written again, so a file the user
// protected from writing lets them leave; a file deleted or changed since the start, or a list
// the user changed, is written as ever.
TEST(ExitSaves, TheAddressFileIsWrittenOnlyWhenItDoesNotHoldTheList) {
  enum class Meanwhile { Nothing, Deleted, Edited, OtherLineEnds, Added };
  const struct {
    const char* name;
    Meanwhile meanwhile;
    bool protectedFile;  // the user made it read-only
    bool written;
    bool ends;
  } cases[] = {
      {"unchanged", Meanwhile::Nothing, false, false, true},
      {"unchanged, protected", Meanwhile::Nothing, true, false, true},
      {"the same entries with other line ends, protected", Meanwhile::OtherLineEnds, true, false,
       true},
      {"deleted since the start", Meanwhile::Deleted, false, true, true},
      {"edited since the start", Meanwhile::Edited, false, true, true},
      {"an address added", Meanwhile::Added, false, true, true},
      {"an address added, protected", Meanwhile::Added, true, true, false},
      {"edited since the start, protected", Meanwhile::Edited, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.files.files[kUrlFile] = kUrls;
    rig.files.files[kLogFile] = kEarlier;
    rig.monitor.StartSequence();
    switch (c.meanwhile) {
      case Meanwhile::Nothing:
        break;
      case Meanwhile::Deleted:
        rig.files.files.erase(kUrlFile);
        break;
      case Meanwhile::Edited:
        rig.files.Replace(kUrlFile, "http://127.0.0.1:1\r\n");
        break;
      case Meanwhile::OtherLineEnds:
        rig.files.Replace(kUrlFile, "http://127.0.0.1:1\nhttp://127.0.0.1:2");
        break;
      case Meanwhile::Added:
        rig.addressField.text = "127.0.0.1:3";
        rig.monitor.AddAddress(Monitor::AddFrom::Command);
        break;
    }
    if (c.protectedFile) rig.files.unwritable.insert(kUrlFile);
    const std::string before = rig.files.files.count(kUrlFile) ? rig.files.files[kUrlFile] : "";
    rig.journal.clear();

    ASSERT_NO_FATAL_FAILURE(testing::ExitAnsweringYes(rig, c.ends, c.name));

    EXPECT_EQ(Count(rig, "files.write " + kUrlFile), c.written ? 1 : 0);
    EXPECT_EQ(rig.monitor.ExitDone(), c.ends);
    const std::string shown = std::string(rig.monitor.Lines(Monitor::List::Addresses).FileBytes());
    EXPECT_EQ(rig.files.files[kUrlFile], c.written && c.ends ? shown : before);
    // The log is saved either way; only the exit that ends the program adds the close line.
    Lines log = {"earlier 1", "earlier 2", Line(": 启动软件")};
    if (c.ends) log.push_back(Line(": 关闭软件"));
    EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), log);
    EXPECT_EQ(rig.log.items, log);
  }
}

// A failed save keeps the program running: the log is saved all the same when the address file
// fails, with no close line, and the later exit that ends the program adds exactly one and
// writes only what still needs it.
TEST(ExitSaves, AnExitThatStaysSavesTheLogAndTheLaterExitAddsOneCloseLine) {
  enum class AtStart { Loaded, Held, Missing };
  const struct {
    const char* name;
    AtStart log;
    std::vector<std::string> failing;
    bool urlsWrittenLater;  // by the exit that ends the program
    bool logWrittenFirst;   // by the exit that stays
  } cases[] = {
      {"address file refused, log loaded", AtStart::Loaded, {kUrlFile}, true, true},
      {"address file refused, log held at start", AtStart::Held, {kUrlFile}, true, true},
      {"address file refused, first run", AtStart::Missing, {kUrlFile}, true, true},
      {"log refused", AtStart::Loaded, {kLogFile}, false, false},
      {"log refused, held at start", AtStart::Held, {kLogFile}, false, false},
      {"both refused", AtStart::Loaded, {kUrlFile, kLogFile}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.files.files[kUrlFile] = kUrls;
    if (c.log != AtStart::Missing) rig.files.files[kLogFile] = kEarlier;
    if (c.log == AtStart::Held) rig.files.unreadable.insert(kLogFile);
    rig.monitor.StartSequence();
    rig.files.unreadable.clear();
    rig.addressField.text = "127.0.0.1:3";
    rig.monitor.AddAddress(Monitor::AddFrom::Command);
    // The log shows what the start read and this run's lines; the file gets them after an
    // earlier log the start could not read.
    Lines shown = {Line(": 启动软件")};
    if (c.log == AtStart::Loaded) shown.insert(shown.begin(), {"earlier 1", "earlier 2"});
    Lines log = {Line(": 启动软件")};
    if (c.log != AtStart::Missing) log.insert(log.begin(), {"earlier 1", "earlier 2"});
    const auto held = rig.files.files.find(kLogFile);
    const std::string logBefore = held == rig.files.files.end() ? "" : held->second;

    rig.files.unwritable.insert(c.failing.begin(), c.failing.end());
    ASSERT_NO_FATAL_FAILURE(testing::ExitAnsweringYes(rig, false, c.name));
    EXPECT_FALSE(rig.monitor.ExitDone());
    EXPECT_EQ(rig.log.items, shown) << "a close line with an exit that stays";
    if (c.logWrittenFirst) {
      EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), log);
    } else {
      EXPECT_EQ(rig.files.files[kLogFile], logBefore);
    }

    rig.files.unwritable.clear();
    rig.journal.clear();
    rig.monitor.AppendLogLine(": 网络通路");
    ASSERT_NO_FATAL_FAILURE(testing::ExitAnsweringYes(rig, true, c.name));
    EXPECT_TRUE(rig.monitor.ExitDone());
    for (Lines* lines : {&shown, &log}) {
      lines->push_back(Line(": 网络通路"));
      lines->push_back(Line(": 关闭软件"));
    }
    EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), log);
    EXPECT_EQ(rig.log.items, shown);
    EXPECT_EQ(SplitTextList(rig.files.files[kUrlFile]),
              (Lines{"http://127.0.0.1:1", "http://127.0.0.1:2", "http://127.0.0.1:3"}));
    EXPECT_EQ(Count(rig, "files.write " + kUrlFile), c.urlsWrittenLater ? 1 : 0);
    EXPECT_EQ(Count(rig, "files.write " + kLogFile), 1);
  }
}

// On a first run the user exports the log into the program's folder as LogList.dat, then
// leaves: the export made the file and is the log's save, so no line is in it twice. The same
// holds for a log held at start and for one loaded, and at the session's end only the lines
// after the export are added.
TEST(ExitSaves, AnExportOntoTheLogFileIsItsSaveAlsoWhenItMakesTheFile) {
  enum class AtStart { Missing, Held, Loaded };
  const struct {
    const char* name;
    AtStart log;
    bool sessionEnd;
  } cases[] = {
      {"first run, exit", AtStart::Missing, false},
      {"first run, session end", AtStart::Missing, true},
      {"held at start, exit", AtStart::Held, false},
      {"loaded, session end", AtStart::Loaded, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.files.files[kUrlFile] = kUrls;
    if (c.log != AtStart::Missing) rig.files.files[kLogFile] = kEarlier;
    if (c.log == AtStart::Held) rig.files.unreadable.insert(kLogFile);
    rig.monitor.StartSequence();
    rig.files.unreadable.clear();
    rig.monitor.AppendLogLine(": 网络通路");
    rig.prompts.savePath = kLogFile;
    rig.monitor.ExportLog();
    Lines log = {Line(": 启动软件"), Line(": 网络通路")};
    if (c.log != AtStart::Missing) log.insert(log.begin(), {"earlier 1", "earlier 2"});
    ASSERT_EQ(SplitTextList(rig.files.files[kLogFile]), log);

    rig.monitor.AppendLogLine(": 网络连接中断");
    rig.journal.clear();
    if (c.sessionEnd) {
      ASSERT_TRUE(rig.monitor.SessionMayEnd(false));
      rig.monitor.SessionEnds();
      EXPECT_EQ(Count(rig, "files.write " + kLogFile), 0) << "the export's file written whole";
    } else {
      ASSERT_NO_FATAL_FAILURE(testing::ExitAnsweringYes(rig, true, c.name));
    }
    log.push_back(Line(": 网络连接中断"));
    log.push_back(Line(": 关闭软件"));
    EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), log);
  }
}

// The stand-in for the system's file identity answers as the system does: a file that is not
// there is the same as none, so a test of the logic sees what happens before a file is made.
TEST(ExitSaves, AFileThatIsNotThereIsNoFile) {
  Rig rig;
  EXPECT_FALSE(rig.files.SameFile(kLogFile, kLogFile));
  EXPECT_FALSE(rig.files.Stamp(kLogFile).has_value());
  rig.files.files[kLogFile] = kEarlier;
  EXPECT_TRUE(rig.files.SameFile(kLogFile, kLogFile));
  EXPECT_FALSE(rig.files.SameFile(kLogFile, kUrlFile));
}

}  // namespace
}  // namespace dorvane
