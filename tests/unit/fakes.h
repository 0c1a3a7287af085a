// In-memory stand-ins for the seams. Calls that matter for ordering are written to one shared
// journal, so a test can check the order in which the logic touched different parts.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "interval.h"
#include "monitor.h"
#include "seams.h"
#include "text_list_file.h"

namespace dorvane::testing {

using Journal = std::vector<std::string>;

// A list box's rows with its single selection, changed only by what the logic hands it.
class FakeList : public ListView {
 public:
  FakeList(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}

  std::vector<std::string> items;
  int selected = -1;
  std::vector<int> selectRequests;
  // Refills handed over, and for every row change whether it came inside one.
  int refills = 0;
  std::vector<bool> changesInRefill;

  int Count() const { return static_cast<int>(items.size()); }
  void ShowAll(const TextLines& lines) override {
    changesInRefill.push_back(false);
    journal_.push_back(name_ + ".assign");
    items = lines.ToVector();
    selected = -1;
  }
  void Append(std::string_view text) override {
    changesInRefill.push_back(false);
    journal_.push_back(name_ + ".append " + std::string(text));
    items.emplace_back(text);
  }
  void Delete(std::size_t index) override {
    changesInRefill.push_back(false);
    journal_.push_back(name_ + ".delete " + std::to_string(index));
    Remove(index);
  }
  void Refill(const TextLines& rows, const std::vector<RowEdit>& edits) override {
    ++refills;
    journal_.push_back(name_ + ".refill");
    for (const RowEdit& edit : edits) {
      changesInRefill.push_back(true);
      switch (edit.kind) {
        case RowEdit::Kind::Replace:
          items.at(edit.index) = rows.At(edit.index);
          break;
        case RowEdit::Kind::Append:
          items.emplace_back(rows.At(edit.index));
          break;
        case RowEdit::Kind::Delete:
          Remove(edit.index);
          break;
      }
    }
    EXPECT_EQ(items, rows.ToVector()) << name_ << ": the edits do not give the rows";
    selected = -1;
  }
  int SelectedIndex() const override { return selected; }
  void Select(int index) override {
    selectRequests.push_back(index);
    // Like a list box: an index it does not have leaves it with no selection.
    selected = (index >= 0 && index < Count()) ? index : -1;
  }

 private:
  void Remove(std::size_t index) {
    if (index >= items.size()) {
      ADD_FAILURE() << name_ << ": row " << index << " outside 0.." << Count() - 1;
      throw std::out_of_range(name_);
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    const int at = static_cast<int>(index);
    if (selected == at) {
      selected = -1;
    } else if (selected > at) {
      --selected;
    }
  }
  Journal& journal_;
  std::string name_;
};

class FakeBanner : public Banner {
 public:
  std::string text = "检测网络连接";
  BannerColour colour = BannerColour::Black;
  void SetText(const std::string& value) override { text = value; }
  void SetColour(BannerColour value) override { colour = value; }
};

class FakeProbe : public Probe {
 public:
  std::set<std::string> answering;                 // addresses that answer
  std::vector<std::string> asked;                  // every address handed in, in order
  std::function<void(const std::string&)> during;  // runs inside each probe, may throw
  bool Check(const std::string& url) override {
    asked.push_back(url);
    if (during) during(url);
    return answering.count(url) != 0;
  }
};

class FakeCursor : public ScreenCursor {
 public:
  std::vector<State> set;
  void Set(State state) override { set.push_back(state); }
};

class FakeTimer : public Timer {
 public:
  explicit FakeTimer(Journal& journal) : journal_(journal) {}
  bool enabled = true;
  unsigned interval = 10000;
  int enableCalls = 0;
  void SetEnabled(bool value) override {
    journal_.push_back(value ? "timer.enable" : "timer.disable");
    enabled = value;
    ++enableCalls;
  }
  void SetInterval(unsigned milliseconds) override {
    journal_.push_back("timer.interval " + std::to_string(milliseconds));
    interval = milliseconds;
  }

 private:
  Journal& journal_;
};

class FakeClock : public Clock {
 public:
  LocalTime now{2024, 3, 5, 2, 14, 7, 9, 0};
  RegionalSettings regional;
  LocalTime Now() override { return now; }
  const RegionalSettings& Regional() override { return regional; }
};

class FakePrompts : public Prompts {
 public:
  explicit FakePrompts(Journal& journal) : journal_(journal) {}

  std::deque<Answer> answers;  // one per Confirm; running out is a test fault
  std::vector<std::pair<std::string, std::string>> confirms;
  std::vector<std::string> warnings;
  std::function<void()> whileAsking;  // what happens while a question waits (a timer tick)

  // The save dialog: the path the user picks (and filter), or cancel.
  bool saveConfirms = true;
  std::string savePath;
  int saveFilterIndex = 1;
  std::vector<SaveDialogState> dialogsShown;

  Answer Confirm(const std::string& text, const std::string& caption) override {
    journal_.push_back("confirm " + text);
    confirms.emplace_back(text, caption);
    if (whileAsking) whileAsking();
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return Answer::No;
    }
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Warn(const std::string& text) override { warnings.push_back(text); }
  bool RunSaveDialog(SaveDialogState& state) override {
    dialogsShown.push_back(state);
    if (!saveConfirms) {
      // A careless front end might leave half-typed input behind; it must not stick.
      state.fileName = "half typed";
      state.filterIndex = 2;
      return false;
    }
    state.fileName = savePath;
    state.filterIndex = saveFilterIndex;
    return true;
  }

 private:
  Journal& journal_;
};

class FakeProfile : public ProfileStore {
 public:
  explicit FakeProfile(Journal& journal) : journal_(journal) {}
  using Key = std::tuple<std::string, std::string, std::string>;
  std::map<Key, std::string> values;
  std::vector<Key> reads;
  bool writesFail = false;

  std::string ReadString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback) override {
    reads.emplace_back(path, section, key);
    auto it = values.find({path, section, key});
    return it == values.end() ? fallback : it->second;
  }
  void WriteString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override {
    journal_.push_back("profile.write " + value);
    if (writesFail) throw AppError("Unable to write to " + path);
    values[{path, section, key}] = value;
  }

 private:
  Journal& journal_;
};

class FakeFiles : public FileSystem {
 public:
  explicit FakeFiles(Journal& journal) : journal_(journal) {}
  std::map<std::string, std::string> files;
  std::set<std::string> unreadable;  // exists but held open for writing elsewhere
  std::set<std::string> tooBig;      // exists, but reading it runs out of memory
  std::set<std::string> unwritable;

  std::string ReadAll(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) {
      throw FileNotFound("Cannot open file \"" + path + "\". 系统找不到指定的文件。");
    }
    if (unreadable.count(path)) {
      throw AppError("Cannot open file \"" + path + "\". 另一个程序正在使用此文件，进程无法访问。");
    }
    if (tooBig.count(path)) throw std::bad_alloc();
    return it->second;
  }
  void WriteAll(const std::string& path, std::string_view bytes) override {
    journal_.push_back("files.write " + path);
    if (unwritable.count(path)) {
      throw AppError("Cannot create file \"" + path + "\". 拒绝访问。");
    }
    Replace(path, std::string(bytes));
  }
  // Copies the earlier file piece by piece, as the Win32 one does: a file too big to read
  // whole is carried over all the same.
  void WriteAfterTextList(const std::string& path, const std::string& earlier,
                          std::string_view bytes) override {
    std::string all;
    auto it = files.find(earlier);
    if (it != files.end()) {
      if (unreadable.count(earlier)) {
        throw AppError("Cannot open file \"" + earlier +
                       "\". 另一个程序正在使用此文件，进程无法访问。");
      }
      all = std::string(TextLines::FromFileBytes(it->second).FileBytes());
    }
    all.append(bytes);
    WriteAll(path, all);
  }
  // As the system answers: a file that is not there is no file, the same as none.
  bool SameFile(const std::string& a, const std::string& b) override {
    return a == b && files.count(a) != 0;
  }
  // A save puts a new file in place, as the rename of a temporary does, so it is another file;
  // the write time stands for every change of the bytes, the test's own edits included.
  std::optional<FileStamp> Stamp(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    FileStamp stamp;
    stamp.volume = 1;
    stamp.index = identity_[path];
    stamp.size = it->second.size();
    stamp.writeTime = std::hash<std::string>{}(it->second);
    return stamp;
  }
  bool AppendIfUnchanged(const std::string& path, const FileStamp& known,
                         std::string_view bytes) override {
    journal_.push_back("files.append " + path);
    if (Stamp(path) != known || unwritable.count(path)) return false;
    files[path].append(bytes);
    return true;
  }
  // Another program puts a new file of `bytes` at `path`, as an editor's save does.
  void Replace(const std::string& path, const std::string& bytes) {
    files[path] = bytes;
    identity_[path] = ++lastIdentity_;
  }

 private:
  Journal& journal_;
  std::map<std::string, unsigned long long> identity_;
  unsigned long long lastIdentity_ = 0;
};

class FakeTextField : public TextField {
 public:
  std::string text;
  std::string Text() const override { return text; }
  void SetText(const std::string& value) override { text = value; }
};

class FakeIntervalField : public IntervalField {
 public:
  int value = 10;
  int Value() const override { return value; }
  void SetValue(int v) override { value = ClampInterval(v); }
};

class FakeWindow : public WindowHooks {
 public:
  explicit FakeWindow(Journal& journal) : journal_(journal) {}
  int activations = 0;
  void RaiseActivation() override {
    journal_.push_back("window.activate");
    ++activations;
  }
  void ShowLogPage() override { journal_.push_back("window.logPage"); }

 private:
  Journal& journal_;
};

inline constexpr char kDir[] = "C:\\Dorvane\\";
inline const std::string kUrlFile = std::string(kDir) + "UrlList.dat";
inline const std::string kLogFile = std::string(kDir) + "LogList.dat";
inline const std::string kIniFile = std::string(kDir) + "SetUp.ini";
// A log an earlier run left, as the program writes it.
inline const std::string kEarlier = "earlier 1\r\nearlier 2\r\n";
// What the fake clock's default moment renders as with the default regional settings.
inline constexpr char kStamp[] = "2024/3/5 14:07:09";

// A log line of `event` at that moment.
inline std::string Line(const std::string& event) { return kStamp + event; }

// Every part of the main window the logic sees, and the logic itself over them.
struct Rig {
  Journal journal;
  FakeList addresses{journal, "addresses"};
  FakeList statuses{journal, "statuses"};
  FakeList log{journal, "log"};
  FakeBanner banner;
  FakeProbe probe;
  FakeCursor cursor;
  FakeTimer timer{journal};
  FakeClock clock;
  FakePrompts prompts{journal};
  FakeProfile profile{journal};
  FakeFiles files{journal};
  FakeTextField addressField;
  FakeIntervalField intervalField;
  FakeWindow window{journal};
  Monitor monitor{MonitorParts{addresses, statuses, log, banner, probe, cursor, timer, clock,
                               prompts, profile, files, addressField, intervalField, window, kDir}};

  // Gives one of the logic's lists `entries`, as if it had always held them: the view shows
  // them, and neither the journal nor the view's record of changes keeps the step.
  void Seed(Monitor::List list, const std::vector<std::string>& entries) {
    FakeList& view = list == Monitor::List::Addresses  ? addresses
                     : list == Monitor::List::Statuses ? statuses
                                                       : log;
    const std::size_t journalBefore = journal.size();
    const std::size_t changesBefore = view.changesInRefill.size();
    monitor.Assign(list, TextLines::FromEntries(entries));
    journal.resize(journalBefore);
    view.changesInRefill.resize(changesBefore);
  }

  // Every row the views show is what the logic holds.
  ~Rig() {
    EXPECT_EQ(addresses.items, monitor.Lines(Monitor::List::Addresses).ToVector());
    EXPECT_EQ(statuses.items, monitor.Lines(Monitor::List::Statuses).ToVector());
    EXPECT_EQ(log.items, monitor.Lines(Monitor::List::Log).ToVector());
  }
};

// Answers the exit question Yes and runs the exit, which saves (`saved`) or fails with an
// AppError; `name` names the case. Call it inside ASSERT_NO_FATAL_FAILURE, so that a question
// that did not let the exit go on ends the test.
inline void ExitAnsweringYes(Rig& rig, bool saved, const std::string& name) {
  rig.prompts.answers = {Answer::Yes};
  ASSERT_TRUE(rig.monitor.ExitConfirmation()) << name;
  if (saved) {
    EXPECT_NO_THROW(rig.monitor.ExitSequence()) << name;
  } else {
    EXPECT_THROW(rig.monitor.ExitSequence(), AppError) << name;
  }
}

}  // namespace dorvane::testing
