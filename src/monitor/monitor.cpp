#include "monitor.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

#include "interval.h"
#include "text_list_file.h"
#include "timestamp.h"

namespace dorvane {

namespace {

const char kReachableRow[] = "地址通路";
const char kBrokenRow[] = "地址连接断开！";
const char kReachableBanner[] = "网络通路";
const char kBrokenBanner[] = "网络连接中断";
// What the address list holds until the start loads UrlList.dat.
const char* const kBuiltInAddresses[] = {"http://www.baidu.com", "http://www.qq.com"};
const char kTooManyAddresses[] = "地址过多将会影响其它网络软件传输！请慎重！";

// Puts the cursor back to idle however the pass ends, a probe that throws included.
class BusyCursor {
 public:
  explicit BusyCursor(ScreenCursor& cursor) : cursor_(cursor) {
    cursor_.Set(ScreenCursor::State::Busy);
  }
  ~BusyCursor() { cursor_.Set(ScreenCursor::State::Idle); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  ScreenCursor& cursor_;
};

// The timer counts in milliseconds as an unsigned number; the field's seconds are widened
// before the multiplication so no value of it can overflow a signed int.
unsigned IntervalMilliseconds(int seconds) { return static_cast<unsigned>(seconds) * 1000u; }

// How many entries the list may hold after an add before the add warns.
int WarnAbove(Monitor::AddFrom from) { return from == Monitor::AddFrom::Command ? 6 : 4; }

}  // namespace

Monitor::Monitor(MonitorParts parts)
    : p_(std::move(parts)), addresses_(p_.addresses), statuses_(p_.statuses), log_(p_.log) {
  exportDialog_.title = "日志保存导出";
  exportDialog_.filter = "文本文件(TXT)|*.TXT|Word文件(DOC)|*.DOC";
  exportDialog_.defaultExt = ".txt";
  exportDialog_.fileName = "Log";
  exportDialog_.initialDir = "C:\\";
  exportDialog_.filterIndex = 1;
}

ShownList& Monitor::Shown(List list) {
  return list == List::Addresses ? addresses_ : list == List::Statuses ? statuses_ : log_;
}

const ShownList& Monitor::Shown(List list) const {
  return list == List::Addresses ? addresses_ : list == List::Statuses ? statuses_ : log_;
}

void Monitor::ShowBuiltInAddresses() {
  addresses_.Assign(TextLines::FromEntries(
      std::vector<std::string>(std::begin(kBuiltInAddresses), std::end(kBuiltInAddresses))));
}

bool Monitor::CheckAllAddresses() {
  BusyCursor busy(p_.cursor);
  bool reachable = false;
  p_.timer.SetEnabled(true);
  // The column is worked out whole and then handed to the list in one go: the list changes only
  // the rows whose status changed, so a pass that changes none leaves it as it is. A probe that
  // fails ends the column at the addresses probed before it.
  TextLines column;
  const int count = addresses_.Count();
  try {
    for (int i = 0; i < count; ++i) {
      // Every address is probed, so the status column gets one row for each.
      if (p_.probe.Check(addresses_.Get(i))) {
        column.Append(kReachableRow);
        reachable = true;
      } else {
        column.Append(kBrokenRow);
      }
    }
  } catch (...) {
    statuses_.Refill(std::move(column));
    throw;
  }
  statuses_.Refill(std::move(column));
  return reachable;
}

void Monitor::ApplyCheckResult(bool reachable) {
  if (reachable_ != reachable) {
    AppendLogLine(reachable ? ": 网络通路" : ": 网络连接中断");
    p_.window.RaiseActivation();
  }
  reachable_ = reachable;
  p_.banner.SetText(reachable ? kReachableBanner : kBrokenBanner);
  p_.banner.SetColour(reachable ? BannerColour::Highlight : BannerColour::Red);
}

void Monitor::RunCheck() { ApplyCheckResult(CheckAllAddresses()); }

void Monitor::AppendLogLine(const std::string& eventText) { log_.Append(LogLine(eventText)); }

std::string Monitor::LogLine(const std::string& eventText) const {
  return TimestampText(p_.clock.Now(), p_.clock.Regional()) + eventText;
}

void Monitor::ClearLog() {
  if (p_.prompts.Confirm("是否清除该日志文件内容？", "清除") != Answer::Yes) return;
  log_.Clear();
  // The user asked for the file's contents to go: an earlier log the start could not read is
  // not brought back in front of the clear line at exit, and the file is written whole again.
  logIsWhole_ = true;
  logBytesInFile_ = 0;
  logStamp_.reset();
  AppendLogLine(": 日志清除操作");
}

void Monitor::ExportLog() {
  // The dialog works on a copy so that a cancelled dialog leaves the remembered name and
  // filter as they were, whatever the dialog did to its fields.
  SaveDialogState state = exportDialog_;
  if (!p_.prompts.RunSaveDialog(state)) return;
  exportDialog_ = state;
  if (logIsWhole_) {
    SaveTextList(log_.Lines(), p_.files, exportDialog_.fileName);
  } else {
    // The start could not show the earlier log (too big to hold, or held by another program):
    // the export is the whole log all the same, as the exit will write it.
    p_.files.WriteAfterTextList(exportDialog_.fileName, LogFilePath(), UnsavedLogBytes());
  }
  // An export onto LogList.dat itself, by whatever path, is the log's save: what is saved later
  // adds only the lines after it. Asked once the export has written its file: on a first run
  // there is no log file before, and nothing is the same as a file that is not there.
  if (p_.files.SameFile(exportDialog_.fileName, LogFilePath())) LogSaved({});
}

void Monitor::AddAddress(AddFrom from) {
  const std::string text = p_.addressField.Text();
  std::size_t begin = 0;
  std::size_t end = text.size();
  // Bytes compared unsigned: the double-byte characters of code page 936 are all above 0x80.
  auto isBlank = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) <= 32; };
  while (begin < end && isBlank(begin)) ++begin;
  while (end > begin && isBlank(end - 1)) --end;

  addresses_.Append("http://" + text.substr(begin, end - begin));
  p_.addressField.SetText("");
  if (addresses_.Count() > WarnAbove(from)) p_.prompts.Warn(kTooManyAddresses);
}

void Monitor::DeleteSelectedAddress() {
  if (p_.prompts.Confirm("是否清除选择的地址？", "清除") != Answer::Yes) return;
  // The selection is read after the answer: a pass that ran while the question was open may
  // have refilled the status column and dropped its selection, so the status row to remove is
  // the one at the address's index, not the status column's own selection.
  const int index = addresses_.SelectedIndex();
  if (index < 0) return;
  addresses_.Delete(index);
  if (index < startEntriesLeft_) --startEntriesLeft_;
  if (index < statuses_.Count()) statuses_.Delete(index);
}

void Monitor::StartInterval() {
  appliedInterval_ = ClampInterval(
      ReadIntervalSetting(p_.profile.ReadString(SettingsPath(), "TimeSet", "time", "")));
  p_.intervalField.SetValue(appliedInterval_);
  p_.timer.SetInterval(IntervalMilliseconds(appliedInterval_));
  p_.timer.SetEnabled(true);
}

void Monitor::ApplyInterval() {
  // What the field shows is the user's input, read once; it may lie outside the range.
  appliedInterval_ = p_.intervalField.Value();
  p_.timer.SetInterval(IntervalMilliseconds(appliedInterval_));
  // A failed write raises out of here: the timer already runs at the new interval, but nothing
  // is logged, so the user can try again.
  const std::string seconds = std::to_string(appliedInterval_);
  p_.profile.WriteString(SettingsPath(), "TimeSet", "time", seconds);
  p_.window.ShowLogPage();
  AppendLogLine(": 检测间隔设" + seconds + "秒");
}

void Monitor::StartSequence() {
  StartInterval();
  p_.window.ShowLogPage();
  // Missing files are the usual first run and are no error. Each file has its own guard: an
  // unreadable address file must not keep the earlier log from loading, or the exit would
  // write a log of one run over it.
  try {
    LoadTextList(addresses_, p_.files, AddressFilePath());
    addressFileLoaded_ = true;
  } catch (...) {
    // What the list shows instead; the user's adds come after these.
    startEntriesLeft_ = addresses_.Count();
  }
  try {
    LoadLog();
  } catch (...) {
  }
  AppendLogLine(": 启动软件");
}

bool Monitor::ExitConfirmation() {
  return p_.prompts.Confirm("是否确定退出程序？", "退出") != Answer::No;
}

void Monitor::LoadLog() {
  // The stamp is taken before the read: a file changed while it is read then has another one
  // by the time it is saved, and is not taken for the one read.
  const std::optional<FileStamp> stamp = p_.files.Stamp(LogFilePath());
  std::string bytes = p_.files.ReadAll(LogFilePath());
  const std::size_t read = bytes.size();
  const bool noNul = bytes.find('\0') == std::string::npos;
  log_.Assign(TextLines::FromFileBytes(std::move(bytes)));
  logIsWhole_ = true;
  logBytesInFile_ = log_.Lines().FileBytes().size();
  // New lines may go after the file's own only when its bytes are the log's, as the program
  // writes them. Not after other line ends, a last line without its end or a NUL (the log then
  // differs in size from what was read), nor after a byte-order mark (the file was read
  // converted, so its size is not what was read).
  if (stamp && noNul && stamp->size == read && logBytesInFile_ == read) logStamp_ = stamp;
}

void Monitor::ExitSequence() {
  if (exitDone_) return;
  // The log is saved whatever the address list's save does: an address file that cannot be
  // written (a stick taken out, a file the user protected and then edited) costs no line of the
  // run. That exit then reports the failure and the program stays; only the exit that ends it
  // adds the close line, so a later exit adds exactly one.
  try {
    SaveAddresses();
  } catch (...) {
    try {
      SaveLog({}, SaveHow::Whole);
    } catch (...) {
      // The address file's failure is the one reported; the log is saved again at the next exit.
    }
    throw;
  }
  SaveLogWithCloseLine(SaveHow::Whole);
  exitDone_ = true;
}

bool Monitor::AddressFileHoldsList() {
  try {
    return TextLines::FromFileBytes(p_.files.ReadAll(AddressFilePath())).FileBytes() ==
           addresses_.Lines().FileBytes();
  } catch (...) {
    // Gone, or not readable now: it is written, and a refusal is reported then.
    return false;
  }
}

void Monitor::SaveAddresses() {
  if (addressFileLoaded_) {
    // The file as it is now (it is small): a list it already holds is not written again, so a
    // file the user protected from writing never keeps them from leaving. One deleted or
    // changed since the start gets the list.
    if (AddressFileHoldsList()) return;
    SaveTextList(addresses_.Lines(), p_.files, AddressFilePath());
    return;
  }
  // The start could not read UrlList.dat (another program held it open, say), so the list
  // showed the built-in addresses, not the user's. If the file can be read now, it is the
  // user's list: it stays as it is, and what the user added in this run (and did not delete
  // again) follows it. Deleting a built-in address says nothing about the user's file. Only a
  // missing file (the first run) gets the list as shown; one still unreadable is reported and
  // left alone.
  std::optional<std::string> users = ReadAgain(AddressFilePath());
  if (!users) {
    SaveTextList(addresses_.Lines(), p_.files, AddressFilePath());
    // The file now holds the list: a retried exit saves it as any loaded list.
    addressFileLoaded_ = true;
    return;
  }
  const int count = addresses_.Count();
  if (startEntriesLeft_ >= count) return;
  // Read by the same rules as a load, so the user's entries are written back as a load would
  // have shown them.
  TextLines merged = TextLines::FromFileBytes(std::move(*users));
  for (int i = startEntriesLeft_; i < count; ++i) merged.Append(addresses_.Get(i));
  p_.files.WriteAll(AddressFilePath(), std::string(merged.FileBytes()));
  // The program runs on if a later step of the exit fails: from here the list is the file's,
  // so a retried exit saves it as any loaded list and adds nothing twice.
  addresses_.Assign(std::move(merged));
  statuses_.Clear();
  addressFileLoaded_ = true;
}

void Monitor::SaveLog(std::string_view after, SaveHow how) {
  const std::string path = LogFilePath();
  if (how == SaveHow::AppendWhenUnchanged && logStamp_) {
    // The session's end leaves a few seconds, whatever the log's size and wherever the file is
    // (a stick, a network folder): the file gets only the lines it lacks, after its own. Its
    // stamp says that nothing has changed it since this run last read or wrote it, so those are
    // the log's lines from where it then ended.
    if (p_.files.AppendIfUnchanged(path, *logStamp_,
                                   std::string(UnsavedLogBytes()).append(after))) {
      LogSaved(after);
      return;
    }
  }
  if (logIsWhole_) {
    p_.files.WriteAllThen(path, log_.Lines().FileBytes(), after);
  } else {
    // The file could not be read at start (another program held it open for writing, or it was
    // too big to hold), so the log holds only this run's lines; writing them alone would wipe
    // out every earlier run. The earlier lines go first, read by the same rules as a load and
    // copied piece by piece, so a file of any size gets this run's lines; a missing file gets
    // them alone, and one that is there but still unreadable is reported and not touched.
    p_.files.WriteAfterTextList(path, path, std::string(UnsavedLogBytes()).append(after));
  }
  LogSaved(after);
}

void Monitor::LogSaved(std::string_view after) {
  // The file now holds the log as the program writes it (after the earlier lines it kept, when
  // the log is not whole), and `after`.
  logBytesInFile_ = log_.Lines().FileBytes().size() + after.size();
  logStamp_ = p_.files.Stamp(LogFilePath());
}

void Monitor::SaveLogWithCloseLine(SaveHow how) {
  const std::string closeLine = LogLine(": 关闭软件");
  // The close line goes to the file after the log and into the log once it is there: a save
  // that fails leaves it out of both, so the exit that ends the program after all adds it once.
  SaveLog(closeLine + "\r\n", how);
  try {
    log_.Append(closeLine);
  } catch (...) {
    // A log that fills the address space may have no room for one more line; the file has it.
  }
}

std::string_view Monitor::UnsavedLogBytes() const {
  // The log only grows until it is cleared: the lines the start read, or a save or an export of
  // this run put into the file, are the first ones.
  const std::string_view bytes = log_.Lines().FileBytes();
  return bytes.substr(std::min(logBytesInFile_, bytes.size()));
}

std::optional<std::string> Monitor::ReadAgain(const std::string& path) {
  try {
    return p_.files.ReadAll(path);
  } catch (const FileNotFound&) {
    return std::nullopt;
  }
}

bool Monitor::SessionMayEnd(bool askUser) {
  // The system may end the program while the question waits, and then says nothing more: a
  // program with no window in sight is ended a few seconds after the query, and one whose
  // question shows is ended the same way when the user shuts down anyway. So the run's lists
  // are in their files before anybody is asked. A box about a failed save would only hold the
  // session up; the exit saves again and reports it.
  SaveForSession();
  return !askUser || ExitConfirmation();
}

void Monitor::SaveForSession() {
  try {
    SaveAddresses();
  } catch (...) {
  }
  try {
    SaveLog({}, SaveHow::AppendWhenUnchanged);
  } catch (...) {
  }
}

void Monitor::SessionEnds() {
  if (exitDone_) return;
  // The run ends with the session whatever the saves do, so the log gets its close line and
  // its save even when the address list's save fails.
  exitDone_ = true;
  std::exception_ptr failure;
  try {
    SaveAddresses();
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    SaveLogWithCloseLine(SaveHow::AppendWhenUnchanged);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

std::string Monitor::SettingsPath() const { return p_.programDirectory + "SetUp.ini"; }
std::string Monitor::AddressFilePath() const { return p_.programDirectory + "UrlList.dat"; }
std::string Monitor::LogFilePath() const { return p_.programDirectory + "LogList.dat"; }

}  // namespace dorvane
