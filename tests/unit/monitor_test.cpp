/*
 * Runs the monitor's logic against fake lists, files, prompts, probe, clock and timer, then reads
 * back what the fakes hold. A check pass probes the addresses and rebuilds the status rows; its
 * result goes through the status rules, which log and notify only on a change. The start applies
 * the interval, shows the log page, loads the list files and logs itself; the exit saves both
 * files and is done only when both saves succeed. Where order matters, the tests compare a journal
 * that the fakes share. Each case builds a new rig, so no state passes between cases.
 */
#include "monitor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes.h"
#include "text_list_file.h"

namespace dorvane {
namespace {

using testing::kIniFile;
using testing::kLogFile;
using testing::kStamp;
using testing::kUrlFile;
using testing::Line;
using testing::Rig;
using Lines = std::vector<std::string>;
using From = Monitor::AddFrom;
using CursorStates = std::vector<ScreenCursor::State>;
// Comparing the whole sequence catches a missing restore as well as a cursor set again for each
// address.
const CursorStates kBusyThenIdle{ScreenCursor::State::Busy, ScreenCursor::State::Idle};

// ---------------------------------------------------------------- check pass and status rules

TEST(CheckPass, ProbesEveryAddressAndRebuildsTheStatusColumn) {
  const struct {
    const char* name;
    Lines addresses;
    Lines answering;
    // One row per address, in the order of the address list; deleting an address later relies on
    // the two lists sharing their indexes.
    Lines rows;
    bool reachable;
  } cases[] = {
      {"empty list", {}, {}, {}, false},
      {"none answers", {"http://a", "http://b"}, {}, {"地址连接断开！", "地址连接断开！"}, false},
      {"only the last answers",
       {"http://a", "http://b", "http://c"},
       {"http://c"},
       {"地址连接断开！", "地址连接断开！", "地址通路"},
       true},
      {"the first answers, the rest are still probed",
       {"http://a", "http://b"},
       {"http://a"},
       {"地址通路", "地址连接断开！"},
       true},
      {"duplicates probed twice",
       {"http://a", "http://a"},
       {"http://a"},
       {"地址通路", "地址通路"},
       true},
      {"bare prefix and empty entry",
       {"http://", ""},
       {},
       {"地址连接断开！", "地址连接断开！"},
       false},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Seed(Monitor::List::Addresses, c.addresses);
    // Four stale rows are more than the addresses of any case here, so a pass that only overwrote
    // rows would leave at least "stale 4" behind.
    rig.Seed(Monitor::List::Statuses, {"stale 1", "stale 2", "stale 3", "stale 4"});
    rig.probe.answering.insert(c.answering.begin(), c.answering.end());

    EXPECT_EQ(rig.monitor.CheckAllAddresses(), c.reachable) << c.name;
    // One answering address makes the result true, but the pass must not stop there: the probe is
    // asked for the whole list, with duplicates and the empty entry included.
    EXPECT_EQ(rig.probe.asked, c.addresses) << c.name;
    EXPECT_EQ(rig.statuses.items, c.rows) << c.name;
    // The column changes in one refill, which the list paints once, not at every row.
    EXPECT_EQ(rig.statuses.refills, 1) << c.name;
    // Checked before the count of false entries, which would also be 0 if no change had been
    // recorded. The empty list needs a change too, since its stale rows have to go.
    EXPECT_FALSE(rig.statuses.changesInRefill.empty()) << c.name;
    EXPECT_EQ(
        std::count(rig.statuses.changesInRefill.begin(), rig.statuses.changesInRefill.end(), false),
        0)
        << c.name;
    EXPECT_EQ(rig.cursor.set, kBusyThenIdle) << c.name;
    EXPECT_TRUE(rig.timer.enabled) << c.name;
    // One enable call for the whole pass, whether it covers three addresses or none, so the timer
    // is not armed again per probe.
    EXPECT_EQ(rig.timer.enableCalls, 1) << c.name;
    EXPECT_TRUE(rig.log.items.empty()) << c.name << ": the pass itself logs nothing";
  }
}

TEST(CheckPass, TakesTheCountOnceBeforeProbing) {
  Rig rig;
  rig.Seed(Monitor::List::Addresses, {"http://a", "http://b"});
  // Something appending to the list mid-pass (a stand-in for any re-entry) must not extend it.
  rig.probe.during = [&](const std::string& url) {
    if (url != "http://a") return;
    rig.addressField.text = "late";
    rig.monitor.AddAddress(From::Command);
  };
  rig.monitor.CheckAllAddresses();
  EXPECT_EQ(rig.probe.asked, (Lines{"http://a", "http://b"}));
  EXPECT_EQ(rig.statuses.items.size(), 2u);
}

TEST(CheckPass, RestoresTheCursorAndShowsTheColumnSoFarWhenAProbeThrows) {
  Rig rig;
  rig.Seed(Monitor::List::Addresses, {"http://a", "http://b"});
  rig.probe.during = [](const std::string& url) {
    if (url == "http://b") throw AppError("probe failed");
  };
  // The first address gets its row, then the second probe throws. The exception must reach the
  // caller, yet the cursor has to be idle again and the refill finished, so both are undone while
  // the exception unwinds and not just at the normal end of the pass.
  EXPECT_THROW(rig.monitor.CheckAllAddresses(), AppError);
  EXPECT_EQ(rig.cursor.set, kBusyThenIdle);
  EXPECT_EQ(rig.statuses.items, (Lines{"地址连接断开！"})) << "the probe of b never ran";
  EXPECT_EQ(rig.statuses.refills, 1);
}

TEST(StatusRules, LogAndNotifyOnlyWhenTheStatusChanges) {
  const struct {
    // No status is different from false: a first pass that reaches nothing is a change and is
    // logged, while false followed by false stays silent.
    std::optional<bool> before;  // the last pass's status; none before the first pass
    bool reachable;
    Lines log;
    int activations;
    const char* after;
    BannerColour colour;
  } cases[] = {
      {std::nullopt, true, {Line(": 网络通路")}, 1, "网络通路", BannerColour::Highlight},
      {std::nullopt, false, {Line(": 网络连接中断")}, 1, "网络连接中断", BannerColour::Red},
      {true, true, {}, 0, "网络通路", BannerColour::Highlight},
      {true, false, {Line(": 网络连接中断")}, 1, "网络连接中断", BannerColour::Red},
      {false, false, {}, 0, "网络连接中断", BannerColour::Red},
      {false, true, {Line(": 网络通路")}, 1, "网络通路", BannerColour::Highlight},
  };
  for (const auto& c : cases) {
    Rig rig;
    if (c.before) {
      rig.monitor.ApplyCheckResult(*c.before);
      // The earlier status is set through the call under test, which logs and activates by itself.
      // Both traces are wiped here, or "up -> up" would show one line and one activation instead
      // of none.
      rig.Seed(Monitor::List::Log, {});
      rig.window.activations = 0;
    }
    // The banner's text is only what the status shows; the status is measured against the
    // last one kept.
    rig.banner.text = "检测网络连接";
    rig.monitor.ApplyCheckResult(c.reachable);
    const std::string label = std::string(!c.before   ? "none"
                                          : *c.before ? "up"
                                                      : "down") +
                              (c.reachable ? " -> up" : " -> down");
    EXPECT_EQ(rig.log.items, c.log) << label;
    EXPECT_EQ(rig.window.activations, c.activations) << label;
    // Text and colour are checked in the unchanged cases as well: the text put into the banner
    // above must be replaced even when nothing is logged.
    EXPECT_EQ(rig.banner.text, c.after) << label;
    EXPECT_EQ(rig.banner.colour, c.colour) << label;
    EXPECT_EQ(rig.monitor.Reachable(), c.reachable) << label;
  }
}

TEST(StatusRules, TheLineComesBeforeTheNotification) {
  Rig rig;
  rig.monitor.ApplyCheckResult(true);
  // The banner changes here too but makes no journal entry, so these two entries are the whole
  // expected sequence.
  EXPECT_EQ(rig.journal, (Lines{"log.append " + Line(": 网络通路"), "window.activate"}));
}

// An empty list counts as unreachable. The first pass goes from no status to down and logs it; the
// second goes from down to down and adds neither a line nor an activation.
TEST(StatusRules, RepeatedPassesOnAnEmptyListLogOnce) {
  Rig rig;
  rig.monitor.RunCheck();
  rig.monitor.RunCheck();
  EXPECT_EQ(rig.banner.text, "网络连接中断");
  EXPECT_EQ(rig.banner.colour, BannerColour::Red);
  EXPECT_EQ(rig.log.items, (Lines{Line(": 网络连接中断")}));
  EXPECT_EQ(rig.window.activations, 1);
}

// ---------------------------------------------------------------- activity log

TEST(ActivityLog, EachLineTakesTheClockAndSettingsOfItsMoment) {
  Rig rig;
  rig.monitor.AppendLogLine(": 启动软件");
  // Hour, minute and second are all 0 here, and the line then shows the date alone, although the
  // last field is 500. One second later the time is back, as 0:00:01.
  rig.clock.now = LocalTime{2024, 3, 6, 3, 0, 0, 0, 500};
  rig.monitor.AppendLogLine(": 网络通路");
  rig.clock.now.second = 1;
  // Changed between two lines, so a separator read once and kept would still give 2024/3/6 in the
  // last line. Lines already in the log keep the form they were written in.
  rig.clock.regional.dateSeparator = "-";
  rig.monitor.AppendLogLine(": 关闭软件");
  EXPECT_EQ(rig.log.items, (Lines{"2024/3/5 14:07:09: 启动软件", "2024/3/6: 网络通路",
                                  "2024-3-6 0:00:01: 关闭软件"}));
}

TEST(ActivityLog, ClearAsksAndOnlyYesClears) {
  const struct {
    // Other counts as a refusal here, whereas the exit question lets it through.
    Answer answer;
    Lines log;
  } cases[] = {
      {Answer::Yes, {Line(": 日志清除操作")}},
      {Answer::No, {"old 1", "old 2"}},
      {Answer::Other, {"old 1", "old 2"}},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Seed(Monitor::List::Log, {"old 1", "old 2"});
    rig.prompts.answers = {c.answer};
    rig.monitor.ClearLog();
    // After a Yes the log holds just the clear line, so that line has to be appended after the
    // clearing; logged before it, it would vanish with the old lines.
    EXPECT_EQ(rig.log.items, c.log) << static_cast<int>(c.answer);
    ASSERT_EQ(rig.prompts.confirms.size(), 1u);
    EXPECT_EQ(rig.prompts.confirms[0].first, "是否清除该日志文件内容？");
    EXPECT_EQ(rig.prompts.confirms[0].second, "清除");
    EXPECT_TRUE(rig.files.files.empty()) << "the log file waits for the exit";
  }
}

TEST(ActivityLog, ExportRemembersTheConfirmedChoiceOnly) {
  Rig rig;
  rig.Seed(Monitor::List::Log, {"line 1", "line 2"});

  rig.prompts.savePath = "D:\\out\\log.doc";
  rig.prompts.saveFilterIndex = 2;
  rig.monitor.ExportLog();
  ASSERT_EQ(rig.prompts.dialogsShown.size(), 1u);
  // This refers to an element of a container that grows with the next export, so it is to be used
  // only before that call.
  const SaveDialogState& first = rig.prompts.dialogsShown[0];
  EXPECT_EQ(first.title, "日志保存导出");
  EXPECT_EQ(first.filter, "文本文件(TXT)|*.TXT|Word文件(DOC)|*.DOC");
  EXPECT_EQ(first.defaultExt, ".txt");
  EXPECT_EQ(first.fileName, "Log");
  EXPECT_EQ(first.initialDir, "C:\\");
  EXPECT_EQ(first.filterIndex, 1);
  EXPECT_EQ(rig.files.files.at("D:\\out\\log.doc"), "line 1\r\nline 2\r\n");

  rig.prompts.saveConfirms = false;
  // The log grows by a line before the cancelled export. Its path would be the same log.doc, so an
  // export that wrote anyway would leave the file count at 1 and show only in the file's contents.
  rig.Seed(Monitor::List::Log, {"line 1", "line 2", "line 3"});
  rig.monitor.ExportLog();
  ASSERT_EQ(rig.prompts.dialogsShown.size(), 2u);
  EXPECT_EQ(rig.prompts.dialogsShown[1].fileName, "D:\\out\\log.doc");
  EXPECT_EQ(rig.prompts.dialogsShown[1].filterIndex, 2);
  EXPECT_EQ(rig.files.files.size(), 1u) << "a cancelled export writes nothing";
  EXPECT_EQ(rig.files.files.at("D:\\out\\log.doc"), "line 1\r\nline 2\r\n");

  // The cancelled dialog's leftovers do not reach the next one.
  rig.prompts.saveConfirms = true;
  rig.prompts.savePath = "D:\\out\\log.doc";
  rig.monitor.ExportLog();
  EXPECT_EQ(rig.prompts.dialogsShown[2].fileName, "D:\\out\\log.doc");
  EXPECT_EQ(rig.prompts.dialogsShown[2].filterIndex, 2);
  EXPECT_EQ(rig.files.files.at("D:\\out\\log.doc"), "line 1\r\nline 2\r\nline 3\r\n");
  EXPECT_EQ(rig.log.items.size(), 3u) << "an export appends nothing";
}

TEST(ActivityLog, AFailedExportRaisesAndLeavesTheLog) {
  Rig rig;
  rig.Seed(Monitor::List::Log, {"line 1"});
  rig.prompts.savePath = "Z:\\locked.txt";
  // The dialog is confirmed and the write itself is refused, so the exception comes from the save
  // and not from the choice of a file.
  rig.files.unwritable.insert("Z:\\locked.txt");
  EXPECT_THROW(rig.monitor.ExportLog(), AppError);
  EXPECT_EQ(rig.log.items, (Lines{"line 1"}));
}

// ---------------------------------------------------------------- address list

TEST(AddressList, AddTrimsPrefixesAndWarnsAboveTheThreshold) {
  const struct {
    const char* name;
    // The threshold depends on how the address was entered: with Command the 7th entry is the
    // first to warn, with Enter the 5th. This is the count before the add, so the first values
    // that warn are 6 and 4.
    int before;  // entries already listed
    From from;
    const char* typed;
    const char* added;
    bool warns;
  } cases[] = {
      {"button, 6th entry", 5, From::Command, "127.0.0.1", "http://127.0.0.1", false},
      {"button, 7th entry", 6, From::Command, "127.0.0.1", "http://127.0.0.1", true},
      {"button, 8th entry", 7, From::Command, "127.0.0.1", "http://127.0.0.1", true},
      {"Enter, 4th entry", 3, From::Enter, "127.0.0.1", "http://127.0.0.1", false},
      {"Enter, 5th entry", 4, From::Enter, "127.0.0.1", "http://127.0.0.1", true},
      {"blanks and controls trimmed", 0, From::Command, " \t 127.0.0.1:8080/x \r\n",
       "http://127.0.0.1:8080/x", false},
      {"inner blanks kept", 0, From::Command, " a b ", "http://a b", false},
      {"empty field", 0, From::Command, "", "http://", false},
      {"blank field", 0, From::Command, "   ", "http://", false},
      {"scheme doubled", 0, From::Command, "http://localhost", "http://http://localhost", false},
      {"double-byte text is not blank", 0, From::Command, "本机 ", "http://本机", false},
  };
  for (const auto& c : cases) {
    Rig rig;
    const Lines listed(static_cast<std::size_t>(c.before), "http://127.0.0.1");
    rig.Seed(Monitor::List::Addresses, listed);
    // Addresses and status rows start out equal in number, and the add puts the address list one
    // row ahead. Deleting has to cope with that state.
    rig.Seed(Monitor::List::Statuses, listed);
    rig.addressField.text = c.typed;

    rig.monitor.AddAddress(c.from);

    // An ASSERT, because the next line calls back(), which needs at least one entry. A failure
    // here ends the test, so the remaining cases do not run.
    ASSERT_EQ(rig.addresses.Count(), c.before + 1) << c.name;
    EXPECT_EQ(rig.addresses.items.back(), c.added) << c.name;
    EXPECT_EQ(rig.addressField.text, "") << c.name;
    EXPECT_EQ(rig.statuses.Count(), c.before) << c.name << ": no status row until the next pass";
    EXPECT_EQ(rig.prompts.warnings,
              c.warns ? Lines{"地址过多将会影响其它网络软件传输！请慎重！"} : Lines{})
        << c.name;
  }
}

TEST(AddressList, DeleteAfterConfirmation) {
  const struct {
    const char* name;
    Answer answer;
    int selectedAddress;
    // The status row that goes is the one at the address's index, whatever is selected in the
    // status list. With address 0 and status 2 selected, "sa" goes and "sc" stays; with no address
    // selected, the selected status row 1 stays too.
    int selectedStatus;
    // With 2 rows, the address at index 2 has no status row yet. The delete must then take the
    // address alone and leave "sa" and "sb" as they are.
    int statusRows;
    Lines addressesAfter;
    Lines statusesAfter;
  } cases[] = {
      {"No changes nothing", Answer::No, 1, 1, 3, {"a", "b", "c"}, {"sa", "sb", "sc"}},
      {"Other changes nothing", Answer::Other, 1, 1, 3, {"a", "b", "c"}, {"sa", "sb", "sc"}},
      {"Yes deletes both rows", Answer::Yes, 1, 1, 3, {"a", "c"}, {"sa", "sc"}},
      {"status selection lost to a pass", Answer::Yes, 2, -1, 3, {"a", "b"}, {"sa", "sb"}},
      {"status selection elsewhere", Answer::Yes, 0, 2, 3, {"b", "c"}, {"sb", "sc"}},
      {"address added since the pass", Answer::Yes, 2, -1, 2, {"a", "b"}, {"sa", "sb"}},
      {"no address selected", Answer::Yes, -1, 1, 3, {"a", "b", "c"}, {"sa", "sb", "sc"}},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Seed(Monitor::List::Addresses, {"a", "b", "c"});
    rig.addresses.selected = c.selectedAddress;
    const Lines statuses = {"sa", "sb", "sc"};
    rig.Seed(Monitor::List::Statuses, Lines(statuses.begin(), statuses.begin() + c.statusRows));
    rig.statuses.selected = c.selectedStatus;
    rig.prompts.answers = {c.answer};

    rig.monitor.DeleteSelectedAddress();

    EXPECT_EQ(rig.addresses.items, c.addressesAfter) << c.name;
    EXPECT_EQ(rig.statuses.items, c.statusesAfter) << c.name;
    // The question is asked once in each case, even with no address selected: a missing selection
    // changes what a Yes deletes, not whether the user is asked.
    ASSERT_EQ(rig.prompts.confirms.size(), 1u) << c.name;
    EXPECT_EQ(rig.prompts.confirms[0].first, "是否清除选择的地址？");
    EXPECT_EQ(rig.prompts.confirms[0].second, "清除");
  }
}

TEST(AddressList, APassDuringTheQuestionStillTakesTheStatusRowAlong) {
  Rig rig;
  rig.Seed(Monitor::List::Addresses,
           {"http://127.0.0.1:1", "http://127.0.0.1:2", "http://127.0.0.1:3"});
  // Only the middle address answers, so its status row differs from its neighbours. If the wrong
  // row were deleted, the reachable text would still be in the list at the end.
  rig.probe.answering = {"http://127.0.0.1:2"};
  rig.monitor.RunCheck();
  rig.addresses.selected = 1;
  rig.statuses.selected = 1;
  rig.prompts.answers = {Answer::Yes};
  // This pass runs while the question is open and rebuilds the status column, so a status
  // selection made earlier cannot be relied on after the answer. The address list is not rebuilt,
  // and its index 1 still names the right row.
  rig.prompts.whileAsking = [&] { rig.monitor.RunCheck(); };

  rig.monitor.DeleteSelectedAddress();

  EXPECT_EQ(rig.addresses.items, (Lines{"http://127.0.0.1:1", "http://127.0.0.1:3"}));
  EXPECT_EQ(rig.statuses.items, (Lines{"地址连接断开！", "地址连接断开！"}));
}

// ---------------------------------------------------------------- check interval

TEST(CheckInterval, StartReadsTheSettingAndArmsTheTimer) {
  const struct {
    // A missing value and an empty one are separate cases, and both end at the default of 15.
    const char* stored;  // nullptr: no value in the file
    // The value after clamping: "5" and "-20" are numbers and rise to 10, and "1000" drops to 600.
    // "abc" is no number, so it takes the default 15 and not the minimum.
    int seconds;
  } cases[] = {{nullptr, 15}, {"30", 30},   {"5", 10}, {"1000", 600},
               {"abc", 15},   {"0x1E", 30}, {"", 15},  {"-20", 10}};
  for (const auto& c : cases) {
    Rig rig;
    if (c.stored) rig.profile.values[{kIniFile, "TimeSet", "time"}] = c.stored;
    // Switched off first, so that finding it enabled below proves that StartInterval turned it on.
    rig.timer.enabled = false;

    rig.monitor.StartInterval();

    const std::string label = c.stored ? c.stored : "(none)";
    EXPECT_EQ(rig.intervalField.value, c.seconds) << label;
    // The timer counts in milliseconds while the field and the setting hold seconds: 30 becomes
    // 30000.
    EXPECT_EQ(rig.timer.interval, static_cast<unsigned>(c.seconds) * 1000u) << label;
    EXPECT_EQ(rig.monitor.AppliedInterval(), c.seconds) << label;
    EXPECT_TRUE(rig.timer.enabled) << label;
    EXPECT_EQ(rig.profile.reads,
              (std::vector<testing::FakeProfile::Key>{{kIniFile, "TimeSet", "time"}}));
  }
}

TEST(CheckInterval, ApplySetsStoresShowsAndLogsInOrder) {
  Rig rig;
  rig.intervalField.value = 30;
  rig.monitor.ApplyInterval();
  // The log line comes last, after the write, so it appears only for an interval that was really
  // stored.
  EXPECT_EQ(rig.journal, (Lines{"timer.interval 30000", "profile.write 30", "window.logPage",
                                "log.append " + Line(": 检测间隔设30秒")}));
  EXPECT_EQ((rig.profile.values[{kIniFile, "TimeSet", "time"}]), "30");
  EXPECT_EQ(rig.monitor.AppliedInterval(), 30);
}

// The applied interval is the logic's own: what the field shows afterwards, an edit not yet
// applied, changes neither it nor the timer.
TEST(CheckInterval, TheAppliedIntervalIsKeptApartFromTheField) {
  Rig rig;
  rig.profile.values[{kIniFile, "TimeSet", "time"}] = "20";
  rig.monitor.StartInterval();
  rig.intervalField.value = 45;
  EXPECT_EQ(rig.monitor.AppliedInterval(), 20);
  EXPECT_EQ(rig.timer.interval, 20000u);
  // Applying takes the 45 from the field. The 600 set next is again just an edit, so the applied
  // value and the timer stay at 45 seconds.
  rig.monitor.ApplyInterval();
  rig.intervalField.value = 600;
  EXPECT_EQ(rig.monitor.AppliedInterval(), 45);
  EXPECT_EQ(rig.timer.interval, 45000u);
}

TEST(CheckInterval, AFailedWriteLeavesTheTimerSetAndNothingLogged) {
  Rig rig;
  rig.intervalField.value = 45;
  // The fake notes the attempt and then fails, so the journal ends at the write. The timer was set
  // before it and keeps 45000, while the steps after the write, showing the log page and logging,
  // do not happen.
  rig.profile.writesFail = true;
  // A try block and not EXPECT_THROW, because the message is checked as well: it has to name the
  // settings file.
  try {
    rig.monitor.ApplyInterval();
    FAIL() << "the write failure must reach the exception report";
  } catch (const AppError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + kIniFile);
  }
  EXPECT_EQ(rig.timer.interval, 45000u);
  EXPECT_TRUE(rig.log.items.empty());
  EXPECT_EQ(rig.journal, (Lines{"timer.interval 45000", "profile.write 45"}));
}

// ---------------------------------------------------------------- start and exit

TEST(StartSequence, LoadsWhatItCanAndLogsTheStartOnce) {
  enum class File { Missing, Present, Unreadable };
  const struct {
    const char* name;
    File urls;
    File log;
    Lines addressesAfter;
    Lines logAfter;
  } cases[] = {
      {"first run", File::Missing, File::Missing, {"http://default"}, {Line(": 启动软件")}},
      {"both files",
       File::Present,
       File::Present,
       {"http://127.0.0.1", "http://[::1]"},
       {"earlier 1", "earlier 2", Line(": 启动软件")}},
      {"unreadable address file still loads the log",
       File::Unreadable,
       File::Present,
       {"http://default"},
       {"earlier 1", "earlier 2", Line(": 启动软件")}},
      {"unreadable log",
       File::Present,
       File::Unreadable,
       {"http://127.0.0.1", "http://[::1]"},
       {Line(": 启动软件")}},
  };
  for (const auto& c : cases) {
    Rig rig;
    // Present before the start, this entry shows what loading does: a readable file replaces it
    // and does not add to it, and without one it stays.
    rig.Seed(Monitor::List::Addresses, {"http://default"});
    // An unreadable file is put in place too, so it exists but its read fails; a missing one has
    // no entry at all.
    auto put = [&](File state, const std::string& path, const std::string& bytes) {
      if (state != File::Missing) rig.files.files[path] = bytes;
      if (state == File::Unreadable) rig.files.unreadable.insert(path);
    };
    put(c.urls, kUrlFile, "http://127.0.0.1\r\nhttp://[::1]\r\n");
    put(c.log, kLogFile, "earlier 1\r\nearlier 2\r\n");
    // Different from the default 15, so the 20000 checked below shows that the setting was read in
    // each case, whatever happened to the list files.
    rig.profile.values[{kIniFile, "TimeSet", "time"}] = "20";

    rig.monitor.StartSequence();

    EXPECT_EQ(rig.addresses.items, c.addressesAfter) << c.name;
    EXPECT_EQ(rig.log.items, c.logAfter) << c.name;
    EXPECT_EQ(rig.timer.interval, 20000u) << c.name;
    EXPECT_TRUE(rig.timer.enabled) << c.name;
  }
}

// The program's own two addresses stay whenever UrlList.dat cannot be read at start.
TEST(StartSequence, TheBuiltInAddressesStayWithoutAReadableAddressFile) {
  enum class File { Missing, Present, Unreadable };
  const Lines builtIn{"http://www.baidu.com", "http://www.qq.com"};
  const struct {
    const char* name;
    File urls;
    Lines addressesAfter;
  } cases[] = {
      {"first run", File::Missing, builtIn},
      {"unreadable address file", File::Unreadable, builtIn},
      {"address file", File::Present, {"http://127.0.0.1"}},
  };
  for (const auto& c : cases) {
    Rig rig;
    if (c.urls != File::Missing) rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
    if (c.urls == File::Unreadable) rig.files.unreadable.insert(kUrlFile);
    // The built-in pair goes in first, because the start sequence replaces it only from a file it
    // can read. The two other states have to leave the pair as it is.
    rig.monitor.ShowBuiltInAddresses();
    EXPECT_EQ(rig.addresses.items, builtIn) << c.name;
    rig.monitor.StartSequence();
    EXPECT_EQ(rig.addresses.items, c.addressesAfter) << c.name;
  }
}

TEST(StartSequence, IntervalThenLogPageThenFiles) {
  Rig rig;
  rig.files.files[kUrlFile] = "http://127.0.0.1\r\n";
  // An existing file without contents still counts as loaded, which is why log.assign appears in
  // the journal below.
  rig.files.files[kLogFile] = "";
  rig.monitor.StartSequence();
  // The start line is appended after the log is assigned; the other way round, loading the earlier
  // log would replace it.
  EXPECT_EQ(rig.journal,
            (Lines{"timer.interval 15000", "timer.enable", "window.logPage", "addresses.assign",
                   "log.assign", "log.append " + Line(": 启动软件")}));
}

TEST(ExitConfirmation, OnlyNoKeepsTheProgramRunning) {
  const struct {
    // Other lets the program close, the reverse of the clear and delete questions, where nothing
    // but Yes acts.
    Answer answer;
    bool mayClose;
  } cases[] = {{Answer::Yes, true}, {Answer::No, false}, {Answer::Other, true}};
  for (const auto& c : cases) {
    Rig rig;
    rig.prompts.answers = {c.answer};
    EXPECT_EQ(rig.monitor.ExitConfirmation(), c.mayClose);
    EXPECT_EQ(rig.prompts.confirms,
              (std::vector<std::pair<std::string, std::string>>{{"是否确定退出程序？", "退出"}}));
    // Asking saves and logs nothing, so the user can still refuse without a trace; the saving
    // belongs to the exit sequence.
    EXPECT_TRUE(rig.files.files.empty());
    EXPECT_TRUE(rig.log.items.empty());
  }
}

TEST(ExitSequence, SavesAddressesLogsTheCloseAndSavesTheLog) {
  Rig rig;
  rig.Seed(Monitor::List::Addresses, {"http://127.0.0.1"});
  rig.Seed(Monitor::List::Log, {"earlier"});
  // The saved text is the shown log plus the close line, which joins the shown log only
  // afterwards. If the save fails, the program runs on without a close line in its log.
  rig.monitor.ExitSequence();
  // The close line shows once it is in the file.
  EXPECT_EQ(rig.journal, (Lines{"files.write " + kUrlFile, "files.write " + kLogFile,
                                "log.append " + Line(": 关闭软件")}));
  EXPECT_EQ(rig.files.files.at(kUrlFile), "http://127.0.0.1\r\n");
  EXPECT_EQ(rig.files.files.at(kLogFile), "earlier\r\n" + Line(": 关闭软件") + "\r\n");
}

TEST(ExitSequence, AFailedSaveRaisesAndTheNextCloseSavesWhatIsLeft) {
  const struct {
    const char* name;
    std::string failing;
    // The two saves do not depend on each other. When the address file is refused, the log is
    // still written before the exception leaves ExitSequence.
    bool addressesSaved;
    bool logSaved;
  } cases[] = {
      {"address file", kUrlFile, false, true},
      {"log file", kLogFile, true, false},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Seed(Monitor::List::Addresses, {"http://127.0.0.1"});
    rig.Seed(Monitor::List::Log, {"earlier"});
    rig.prompts.answers = {Answer::Yes};
    ASSERT_TRUE(rig.monitor.ExitConfirmation());
    rig.files.unwritable.insert(c.failing);

    EXPECT_THROW(rig.monitor.ExitSequence(), AppError) << c.name;

    EXPECT_FALSE(rig.monitor.ExitDone()) << c.name;
    // The log is saved whatever the address file's save does, without the close line of an
    // exit that does not end the program.
    EXPECT_EQ(rig.log.items, Lines{"earlier"}) << c.name;
    // A refused write leaves no entry in the fake, so the count tells a saved file from one never
    // written. Looking it up with [] would create the entry.
    EXPECT_EQ(rig.files.files.count(kUrlFile), c.addressesSaved ? 1u : 0u) << c.name;
    EXPECT_EQ(rig.files.files.count(kLogFile), c.logSaved ? 1u : 0u) << c.name;

    // The user frees the file and closes again: what was not saved is saved.
    rig.files.unwritable.clear();
    rig.prompts.answers = {Answer::Yes};
    ASSERT_TRUE(rig.monitor.ExitConfirmation());
    rig.monitor.ExitSequence();
    EXPECT_TRUE(rig.monitor.ExitDone()) << c.name;
    EXPECT_EQ(rig.files.files.at(kUrlFile), "http://127.0.0.1\r\n") << c.name;
    // In the address file case the first attempt already wrote "earlier" to the log file. The
    // retry must not add it again: the line stands there once, followed by a single close line.
    EXPECT_EQ(SplitTextList(rig.files.files.at(kLogFile)), (Lines{"earlier", Line(": 关闭软件")}))
        << c.name;
  }
}

TEST(SessionEnd, EndingSavesTheListsAndTheCloseLine) {
  Rig rig;
  rig.Seed(Monitor::List::Log, {"earlier"});
  rig.prompts.answers = {Answer::Yes};
  ASSERT_TRUE(rig.monitor.ExitConfirmation());
  // Consent alone writes nothing; both files appear only when SessionEnds runs.
  EXPECT_TRUE(rig.files.files.empty());
  EXPECT_EQ(rig.log.items, (Lines{"earlier"}));

  rig.monitor.SessionEnds();
  // No addresses were seeded, yet the address file is still written.
  EXPECT_EQ(rig.files.files.count(kUrlFile), 1u);
  EXPECT_EQ(rig.files.files.at(kLogFile), "earlier\r\n" + Line(": 关闭软件") + "\r\n");
}

TEST(Paths, FilesLiveInTheProgramDirectory) {
  Rig rig;
  // The paths are spelled out and not taken from the constants the other tests use, so a mistake
  // in a constant would show here.
  EXPECT_EQ(rig.monitor.SettingsPath(), "C:\\Dorvane\\SetUp.ini");
  EXPECT_EQ(rig.monitor.AddressFilePath(), "C:\\Dorvane\\UrlList.dat");
  EXPECT_EQ(rig.monitor.LogFilePath(), "C:\\Dorvane\\LogList.dat");
}

}  // namespace
}  // namespace dorvane
