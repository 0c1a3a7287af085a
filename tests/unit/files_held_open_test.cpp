// A log that could not be read at start must survive the exit: the run's log lines are added
// after the earlier log rather than written over it.
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes.h"
#include "text_list_file.h"

namespace dorvane {
namespace {

using testing::ExitAnsweringYes;
using testing::kEarlier;
using testing::kLogFile;
using testing::kStamp;
using testing::kUrlFile;
using testing::Line;
using testing::Rig;
using Lines = std::vector<std::string>;

TEST(HeldLog, ExitKeepsTheEarlierLog) {
  enum class AtStart { Loaded, Held, Missing };
  enum class AtExit { Readable, StillHeld, Missing, WrittenMeanwhile };
  const struct {
    const char* name;
    AtStart start;
    AtExit exit;
    bool saved;  // false: the save raises and LogList.dat keeps `after`
    Lines after;
  } cases[] = {
      {"loaded at start: no line twice",
       AtStart::Loaded,
       AtExit::Readable,
       true,
       {"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 关闭软件")}},
      {"held at start, free at exit",
       AtStart::Held,
       AtExit::Readable,
       true,
       {"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 关闭软件")}},
      // The system refuses to replace a file another program holds open; the fake is told so.
      {"held at start and at exit",
       AtStart::Held,
       AtExit::StillHeld,
       false,
       {"earlier 1", "earlier 2"}},
      {"missing throughout",
       AtStart::Missing,
       AtExit::Missing,
       true,
       {Line(": 启动软件"), Line(": 关闭软件")}},
      {"another copy wrote it meanwhile",
       AtStart::Missing,
       AtExit::WrittenMeanwhile,
       true,
       {"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 关闭软件")}},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
    if (c.start != AtStart::Missing) rig.files.files[kLogFile] = kEarlier;
    if (c.start == AtStart::Held) rig.files.unreadable.insert(kLogFile);
    rig.monitor.StartSequence();

    rig.files.unreadable.clear();
    if (c.exit == AtExit::StillHeld) {
      rig.files.unreadable.insert(kLogFile);
      rig.files.unwritable.insert(kLogFile);
    }
    if (c.exit == AtExit::WrittenMeanwhile) rig.files.files[kLogFile] = kEarlier;
    ASSERT_NO_FATAL_FAILURE(ExitAnsweringYes(rig, c.saved, c.name));
    EXPECT_EQ(rig.monitor.ExitDone(), c.saved) << c.name;
    EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), c.after) << c.name;
    EXPECT_EQ(rig.files.files[kUrlFile], "http://127.0.0.1\r\n") << c.name;
  }
}

// A failed save after the earlier log was read again: the retry adds the earlier lines once,
// not once per attempt, and the shown log is not changed by either attempt.
TEST(HeldLog, ARetriedExitAddsTheEarlierLinesOnce) {
  Rig rig;
  rig.files.files[kLogFile] = kEarlier;
  rig.files.unreadable.insert(kLogFile);
  rig.monitor.StartSequence();
  rig.files.unreadable.clear();
  rig.files.unwritable.insert(kLogFile);

  rig.prompts.answers = {Answer::Yes};
  ASSERT_TRUE(rig.monitor.ExitConfirmation());
  EXPECT_THROW(rig.monitor.ExitSequence(), AppError);
  EXPECT_EQ(rig.files.files[kLogFile], kEarlier);

  rig.files.unwritable.clear();
  rig.prompts.answers = {Answer::Yes};
  ASSERT_TRUE(rig.monitor.ExitConfirmation());
  rig.monitor.ExitSequence();
  // Only the exit that ends the program adds its close line.
  EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]),
            (Lines{"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 关闭软件")}));
  EXPECT_EQ(rig.log.items, (Lines{Line(": 启动软件"), Line(": 关闭软件")}));
}

// Clearing asks to clear the log file's contents: an earlier log the start could not read is
// not brought back in front of the clear line.
TEST(HeldLog, AClearedLogIsSavedAlone) {
  Rig rig;
  rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
  rig.files.files[kLogFile] = kEarlier;
  rig.files.unreadable.insert(kLogFile);
  rig.monitor.StartSequence();
  rig.files.unreadable.clear();
  rig.prompts.answers = {Answer::Yes, Answer::Yes};
  rig.monitor.ClearLog();
  ASSERT_TRUE(rig.monitor.ExitConfirmation());
  rig.monitor.ExitSequence();
  EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]),
            (Lines{Line(": 日志清除操作"), Line(": 关闭软件")}));
}

// A file the start could not read that is there but still cannot be read at exit, for any
// reason, is reported and left as it is: the built-in list or this run's lines alone never
// replace it.
TEST(HeldFiles, AFailedReadAtExitNeverWritesOverTheFile) {
  enum class Failure { StillHeld, OutOfMemory };
  const struct {
    const char* name;
    std::string file;
    Failure failure;
  } cases[] = {
      {"log still held, writable", kLogFile, Failure::StillHeld},
      {"address file still held, writable", kUrlFile, Failure::StillHeld},
      {"address file too big to read", kUrlFile, Failure::OutOfMemory},
  };
  const std::string users = "http://127.0.0.1:8080\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.Seed(Monitor::List::Addresses, {"http://built-in.example"});
    rig.files.files[kUrlFile] = users;
    rig.files.files[kLogFile] = kEarlier;
    rig.files.unreadable.insert(c.file);
    rig.monitor.StartSequence();
    rig.files.unreadable.clear();
    if (c.failure == Failure::StillHeld) {
      rig.files.unreadable.insert(c.file);
    } else {
      rig.files.tooBig.insert(c.file);
    }
    rig.prompts.answers = {Answer::Yes};
    ASSERT_TRUE(rig.monitor.ExitConfirmation());
    if (c.failure == Failure::StillHeld) {
      EXPECT_THROW(rig.monitor.ExitSequence(), AppError);
    } else {
      EXPECT_THROW(rig.monitor.ExitSequence(), std::bad_alloc);
    }
    EXPECT_FALSE(rig.monitor.ExitDone()) << "the program runs on";
    EXPECT_EQ(rig.files.files[c.file], c.file == kLogFile ? kEarlier : users);
  }
}

// A log too big to hold at start is not read whole again at exit: its lines are copied piece by
// piece ahead of this run's, so the exit goes through, and an export gives the same whole log.
TEST(HeldLog, ALogTooBigToLoadGetsThisRunsLinesAfterItAndExportsWhole) {
  Rig rig;
  rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
  rig.files.files[kLogFile] = "earlier 1\r\nearlier 2";  // no line end after the last
  rig.files.tooBig.insert(kLogFile);
  rig.monitor.StartSequence();
  EXPECT_EQ(rig.log.items, Lines{Line(": 启动软件")});

  rig.prompts.savePath = "C:\\export.txt";
  rig.monitor.ExportLog();
  EXPECT_EQ(SplitTextList(rig.files.files["C:\\export.txt"]),
            (Lines{"earlier 1", "earlier 2", Line(": 启动软件")}));

  rig.prompts.answers = {Answer::Yes};
  ASSERT_TRUE(rig.monitor.ExitConfirmation());
  EXPECT_NO_THROW(rig.monitor.ExitSequence());
  EXPECT_TRUE(rig.monitor.ExitDone());
  EXPECT_EQ(rig.files.files[kLogFile], "earlier 1\r\nearlier 2\r\n" + Line(": 启动软件") + "\r\n" +
                                           Line(": 关闭软件") + "\r\n");
}

// Once the exit sequence has saved, a later one (a close after the session's end, a second
// session end) writes nothing again: this run's lines reach LogList.dat once.
TEST(HeldLog, TheExitSavesOnce) {
  enum class AtStart { Loaded, Held };
  const struct {
    const char* name;
    AtStart start;
    bool sessionEnd;  // the first exit is Windows ending the session
  } cases[] = {
      {"loaded, session end then close", AtStart::Loaded, true},
      {"held, session end then close", AtStart::Held, true},
      {"held, close then close", AtStart::Held, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
    rig.files.files[kLogFile] = kEarlier;
    if (c.start == AtStart::Held) rig.files.unreadable.insert(kLogFile);
    rig.monitor.StartSequence();
    rig.files.unreadable.clear();
    rig.prompts.answers = {Answer::Yes, Answer::Yes};
    ASSERT_TRUE(rig.monitor.ExitConfirmation());
    if (c.sessionEnd) {
      rig.monitor.SessionEnds();
    } else {
      rig.monitor.ExitSequence();
    }
    ASSERT_TRUE(rig.monitor.ExitDone());
    const Lines saved = {"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 关闭软件")};
    ASSERT_EQ(SplitTextList(rig.files.files[kLogFile]), saved);
    rig.journal.clear();

    ASSERT_TRUE(rig.monitor.ExitConfirmation());
    rig.monitor.ExitSequence();
    rig.monitor.SessionEnds();
    EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]), saved);
    for (const auto& entry : rig.journal) {
      EXPECT_EQ(entry.rfind("files.write", 0), std::string::npos) << entry;
      EXPECT_EQ(entry.rfind("log.append", 0), std::string::npos) << entry;
    }
  }
}

}  // namespace
}  // namespace dorvane
