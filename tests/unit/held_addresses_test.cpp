// An address file the start could not read: the exit keeps the user's file as it finds it and
// adds after it what the user added in this run, never the built-in list the window showed.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes.h"
#include "text_list_file.h"

namespace dorvane {
namespace {

using testing::ExitAnsweringYes;
using testing::kLogFile;
using testing::kUrlFile;
using testing::Rig;
using Lines = std::vector<std::string>;

const Lines kBuiltIn = {"http://built-in.example", "http://other.example"};
const std::string kUsers = "http://127.0.0.1:8080\r\nhttp://127.0.0.1:8081\r\n";

// One edit of the run: an add of `text`, or (with an empty text) the delete of row `row`.
struct Edit {
  std::string text;
  int row = -1;
};
Edit Add(std::string text) { return {std::move(text), -1}; }
Edit Delete(int row) { return {"", row}; }

void Apply(Rig& rig, const Edit& edit) {
  if (edit.row < 0) {
    rig.addressField.text = edit.text;
    rig.monitor.AddAddress(Monitor::AddFrom::Command);
    return;
  }
  rig.addresses.selected = edit.row;
  rig.prompts.answers.push_back(Answer::Yes);
  rig.monitor.DeleteSelectedAddress();
}

TEST(HeldAddressFile, ExitAddsThisRunsAddsAfterTheUsersEntries) {
  enum class AtExit { Readable, ChangedMeanwhile, StillHeld, Missing };
  const struct {
    const char* name;
    std::vector<Edit> edits;
    AtExit exit;
    bool saved;  // false: the save raises
    Lines after;
    // The file's bytes, written out by hand, where the lines alone would take the production
    // reader's word for them: each line ends in CR LF, the last one too.
    const char* bytes = nullptr;
  } cases[] = {
      {"no edit: the file stays",
       {},
       AtExit::Readable,
       true,
       SplitTextList(kUsers),
       "http://127.0.0.1:8080\r\nhttp://127.0.0.1:8081\r\n"},
      {"one add follows the user's entries",
       {Add("127.0.0.9")},
       AtExit::Readable,
       true,
       {"http://127.0.0.1:8080", "http://127.0.0.1:8081", "http://127.0.0.9"},
       "http://127.0.0.1:8080\r\nhttp://127.0.0.1:8081\r\nhttp://127.0.0.9\r\n"},
      {"adds keep their order",
       {Add("127.0.0.9"), Add("127.0.0.3")},
       AtExit::Readable,
       true,
       {"http://127.0.0.1:8080", "http://127.0.0.1:8081", "http://127.0.0.9", "http://127.0.0.3"}},
      {"the user's own address added again is still an add",
       {Add("127.0.0.1:8080")},
       AtExit::Readable,
       true,
       {"http://127.0.0.1:8080", "http://127.0.0.1:8081", "http://127.0.0.1:8080"}},
      {"deleting a built-in address carries nothing",
       {Delete(0)},
       AtExit::Readable,
       true,
       SplitTextList(kUsers)},
      {"a built-in deleted, then an add",
       {Delete(1), Add("127.0.0.9"), Delete(0)},
       AtExit::Readable,
       true,
       {"http://127.0.0.1:8080", "http://127.0.0.1:8081", "http://127.0.0.9"}},
      {"an add deleted again is not carried",
       {Add("127.0.0.9"), Add("127.0.0.3"), Delete(2)},
       AtExit::Readable,
       true,
       {"http://127.0.0.1:8080", "http://127.0.0.1:8081", "http://127.0.0.3"}},
      {"the file as found at exit, not at start",
       {Add("127.0.0.9")},
       AtExit::ChangedMeanwhile,
       true,
       {"http://127.0.0.5", "http://127.0.0.9"},
       "http://127.0.0.5\r\nhttp://127.0.0.9\r\n"},
      {"still held at exit: untouched",
       {Add("127.0.0.9")},
       AtExit::StillHeld,
       false,
       SplitTextList(kUsers)},
      {"gone at exit: the list as shown",
       {Delete(0), Add("127.0.0.9")},
       AtExit::Missing,
       true,
       {"http://other.example", "http://127.0.0.9"}},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Seed(Monitor::List::Addresses, kBuiltIn);
    rig.files.files[kUrlFile] = kUsers;
    rig.files.unreadable.insert(kUrlFile);
    rig.monitor.StartSequence();
    ASSERT_EQ(rig.addresses.items, kBuiltIn) << c.name;
    rig.files.unreadable.clear();
    for (const Edit& edit : c.edits) Apply(rig, edit);

    switch (c.exit) {
      case AtExit::Readable:
        break;
      case AtExit::ChangedMeanwhile:
        // Another program rewrote it, with a last line that has no line end.
        rig.files.files[kUrlFile] = "http://127.0.0.5";
        break;
      case AtExit::StillHeld:
        rig.files.unreadable.insert(kUrlFile);
        rig.files.unwritable.insert(kUrlFile);
        break;
      case AtExit::Missing:
        rig.files.files.erase(kUrlFile);
        break;
    }
    rig.journal.clear();
    ASSERT_NO_FATAL_FAILURE(ExitAnsweringYes(rig, c.saved, c.name));
    EXPECT_EQ(SplitTextList(rig.files.files[kUrlFile]), c.after) << c.name;
    if (c.bytes) {
      EXPECT_EQ(rig.files.files[kUrlFile], c.bytes) << c.name;
    }
    const bool wrote =
        std::count(rig.journal.begin(), rig.journal.end(), "files.write " + kUrlFile) > 0;
    // A file kept as it is is not written at all: its time and attributes stay the user's.
    EXPECT_EQ(wrote, c.after != SplitTextList(kUsers)) << c.name;
  }
}

// The address file saved, the log's save refused: the program runs on showing the list the file
// now holds, and the retried exit adds nothing a second time.
TEST(HeldAddressFile, ARetriedExitAddsNothingTwice) {
  Rig rig;
  rig.Seed(Monitor::List::Addresses, kBuiltIn);
  rig.files.files[kUrlFile] = kUsers;
  rig.files.unreadable.insert(kUrlFile);
  rig.monitor.StartSequence();
  rig.files.unreadable.clear();
  Apply(rig, Add("127.0.0.9"));
  rig.files.unwritable.insert(kLogFile);

  rig.prompts.answers = {Answer::Yes};
  ASSERT_TRUE(rig.monitor.ExitConfirmation());
  EXPECT_THROW(rig.monitor.ExitSequence(), AppError);
  const Lines merged = {"http://127.0.0.1:8080", "http://127.0.0.1:8081", "http://127.0.0.9"};
  EXPECT_EQ(SplitTextList(rig.files.files[kUrlFile]), merged);
  EXPECT_EQ(rig.addresses.items, merged);

  // Deleting the add now takes it out of the file as well.
  Apply(rig, Delete(2));
  rig.files.unwritable.clear();
  rig.prompts.answers = {Answer::Yes};
  ASSERT_TRUE(rig.monitor.ExitConfirmation());
  rig.monitor.ExitSequence();
  EXPECT_EQ(rig.files.files[kUrlFile], kUsers);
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
      {"held at start, edited: the user's list and the add", AtStart::Held, false, true, true,
       users + "http://127.0.0.2\r\n"},
      {"held at start and at exit", AtStart::Held, true, false, false, users},
      {"missing: the first run saves the built-in list", AtStart::Missing, false, false, true,
       JoinTextList(builtIn)},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Seed(Monitor::List::Addresses, builtIn);
    if (c.start == AtStart::Held) {
      rig.files.files[kUrlFile] = users;
      rig.files.unreadable.insert(kUrlFile);
    }
    rig.monitor.StartSequence();
    ASSERT_EQ(rig.addresses.items, builtIn) << c.name;
    rig.files.unreadable.clear();
    if (c.edited) {
      rig.addressField.text = "127.0.0.2";
      rig.monitor.AddAddress(Monitor::AddFrom::Command);
    }
    if (c.stillHeld) {
      rig.files.unreadable.insert(kUrlFile);
      rig.files.unwritable.insert(kUrlFile);
    }
    ASSERT_NO_FATAL_FAILURE(ExitAnsweringYes(rig, c.saved, c.name));
    EXPECT_EQ(rig.files.files[kUrlFile], c.after) << c.name;
  }
}

}  // namespace
}  // namespace dorvane
