// Files that could not be read at start must survive the exit: the run's log lines are added
// after an earlier log rather than written over it, and the user's address list is not replaced
// by the built-in one the window showed instead.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes.h"
#include "text_list_file.h"

namespace dorvane {
namespace {

using testing::kLogFile;
using testing::kStamp;
using testing::kUrlFile;
using testing::Rig;
using Lines = std::vector<std::string>;

std::string Line(const std::string& event) { return kStamp + event; }
const std::string kEarlier = "earlier 1\r\nearlier 2\r\n";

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
    rig.prompts.answers = {Answer::Yes};
    ASSERT_TRUE(rig.monitor.ExitConfirmation()) << c.name;
    if (c.saved) {
      EXPECT_NO_THROW(rig.monitor.ExitSequence()) << c.name;
    } else {
      EXPECT_THROW(rig.monitor.ExitSequence(), AppError) << c.name;
      EXPECT_TRUE(rig.window.trayIcon) << c.name;
    }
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
  // Each attempt appended its close line, as any repeated exit does.
  EXPECT_EQ(SplitTextList(rig.files.files[kLogFile]),
            (Lines{"earlier 1", "earlier 2", Line(": 启动软件"), Line(": 关闭软件"),
                   Line(": 关闭软件")}));
  EXPECT_EQ(rig.log.items, (Lines{Line(": 启动软件"), Line(": 关闭软件"), Line(": 关闭软件")}));
}

TEST(HeldAddressFile, ExitKeepsTheUsersList) {
  const Lines builtIn = {"http://built-in.example", "http://other.example"};
  const std::string users = "http://127.0.0.1:8080\r\n";
  enum class AtStart { Held, Missing };
  const struct {
    const char* name;
    AtStart start;
    bool stillHeld;  // at exit too: the replace is refused
    bool edited;     // the user added an address during the run
    bool saved;
    std::string after;
  } cases[] = {
      {"held at start, unedited", AtStart::Held, false, false, true, users},
      {"held at start, edited: what the user saw and changed is saved", AtStart::Held, false, true,
       true, JoinTextList({builtIn[0], builtIn[1], "http://127.0.0.2"})},
      {"held at start and at exit", AtStart::Held, true, false, false, users},
      {"missing: the first run saves the built-in list", AtStart::Missing, false, false, true,
       JoinTextList(builtIn)},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.addresses.items = builtIn;
    if (c.start == AtStart::Held) {
      rig.files.files[kUrlFile] = users;
      rig.files.unreadable.insert(kUrlFile);
    }
    rig.monitor.StartSequence();
    ASSERT_EQ(rig.addresses.items, builtIn) << c.name;
    rig.files.unreadable.clear();
    if (c.edited) {
      rig.addressField.text = "127.0.0.2";
      rig.monitor.AddAddress(6);
    }
    if (c.stillHeld) {
      rig.files.unreadable.insert(kUrlFile);
      rig.files.unwritable.insert(kUrlFile);
    }
    rig.prompts.answers = {Answer::Yes};
    ASSERT_TRUE(rig.monitor.ExitConfirmation()) << c.name;
    if (c.saved) {
      EXPECT_NO_THROW(rig.monitor.ExitSequence()) << c.name;
    } else {
      EXPECT_THROW(rig.monitor.ExitSequence(), AppError) << c.name;
    }
    EXPECT_EQ(rig.files.files[kUrlFile], c.after) << c.name;
  }
}

}  // namespace
}  // namespace dorvane
