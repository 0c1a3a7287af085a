#include "monitor.h"

#include <utility>

#include "interval.h"
#include "text_list_file.h"
#include "timestamp.h"

namespace dorvane {

namespace {

const char kReachableRow[] = "地址通路";
const char kBrokenRow[] = "地址连接断开！";
const char kReachableBanner[] = "网络通路";
const char kBrokenBanner[] = "网络连接中断";

// Puts the default cursor back however the pass ends, a probe that throws included.
class BusyCursor {
 public:
  explicit BusyCursor(ScreenCursor& cursor) : cursor_(cursor) { cursor_.Set(crSQLWait); }
  ~BusyCursor() { cursor_.Set(crDefault); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  ScreenCursor& cursor_;
};

// The timer counts in milliseconds as an unsigned number; the field's seconds are widened
// before the multiplication so no value of it can overflow a signed int.
unsigned IntervalMilliseconds(int seconds) { return static_cast<unsigned>(seconds) * 1000u; }

}  // namespace

Monitor::Monitor(MonitorParts parts) : p_(std::move(parts)) {
  exportDialog_.title = "日志保存导出";
  exportDialog_.filter = "文本文件(TXT)|*.TXT|Word文件(DOC)|*.DOC";
  exportDialog_.defaultExt = ".txt";
  exportDialog_.fileName = "Log";
  exportDialog_.initialDir = "C:\\";
  exportDialog_.filterIndex = 1;
}

bool Monitor::CheckAllAddresses() {
  BusyCursor busy(p_.cursor);
  // The column is emptied and refilled a row at a time with its redraw held: painting it and
  // its scroll bar at every row cost more than the rest of our part of the pass, and nobody
  // sees the rows in between, since the probes hold the window's thread. The list keeps the
  // rows that come back the same, so a pass that changes no status paints nothing.
  HeldRedraw held(p_.statuses);
  bool reachable = false;
  p_.timer.SetEnabled(true);
  p_.statuses.Clear();
  const int count = p_.addresses.Count();
  for (int i = 0; i < count; ++i) {
    // Every address is probed, so the status column gets one row for each.
    if (p_.probe.Check(p_.addresses.Get(i))) {
      p_.statuses.Append(kReachableRow);
      reachable = true;
    } else {
      p_.statuses.Append(kBrokenRow);
    }
  }
  return reachable;
}

void Monitor::ApplyCheckResult(bool reachable) {
  const std::string text = reachable ? kReachableBanner : kBrokenBanner;
  // The banner's text is the only memory of the last status, so it is what a change is
  // measured against.
  if (p_.banner.Text() != text) {
    AppendLogLine(reachable ? ": 网络通路" : ": 网络连接中断");
    p_.window.RaiseActivation();
  }
  p_.banner.SetText(text);
  p_.banner.SetColour(reachable ? BannerColour::Highlight : BannerColour::Red);
}

void Monitor::RunCheck() { ApplyCheckResult(CheckAllAddresses()); }

void Monitor::AppendLogLine(const std::string& eventText) {
  const LocalTime now = p_.clock.Now();
  p_.log.Append(TimestampText(now, p_.clock.Regional()) + eventText);
}

void Monitor::ClearLog() {
  if (p_.prompts.Confirm("是否清除该日志文件内容？", "清除") != Answer::Yes) return;
  p_.log.Clear();
  // The user asked for the file's contents to go: an earlier log the start could not read is
  // not brought back in front of the clear line at exit.
  logIsWhole_ = true;
  AppendLogLine(": 日志清除操作");
}

void Monitor::ExportLog() {
  // The dialog works on a copy so that a cancelled dialog leaves the remembered name and
  // filter as they were, whatever the dialog did to its fields.
  SaveDialogState state = exportDialog_;
  if (!p_.prompts.RunSaveDialog(state)) return;
  exportDialog_ = state;
  SaveTextList(p_.log, p_.files, exportDialog_.fileName);
}

void Monitor::AddAddress(int warnAbove) {
  const std::string text = p_.addressField.Text();
  std::size_t begin = 0;
  std::size_t end = text.size();
  // Bytes compared unsigned: the double-byte characters of code page 936 are all above 0x80.
  auto isBlank = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) <= 32; };
  while (begin < end && isBlank(begin)) ++begin;
  while (end > begin && isBlank(end - 1)) --end;

  p_.addresses.Append("http://" + text.substr(begin, end - begin));
  p_.addressField.SetText("");
  if (p_.addresses.Count() > warnAbove) {
    p_.prompts.Warn("地址过多将会影响其它网络软件传输！请慎重！");
  }
}

void Monitor::DeleteSelectedAddress() {
  if (p_.prompts.Confirm("是否清除选择的地址？", "清除") != Answer::Yes) return;
  // The selection is read after the answer: a pass that ran while the question was open may
  // have refilled the status column and dropped its selection, so the status row to remove is
  // the one at the address's index, not the status column's own selection.
  const int index = p_.addresses.SelectedIndex();
  if (index < 0) return;
  p_.addresses.Delete(index);
  if (index < startEntriesLeft_) --startEntriesLeft_;
  if (index < p_.statuses.Count()) p_.statuses.Delete(index);
}

void Monitor::MirrorSelection(const TextList& from, TextList& to) {
  to.Select(from.SelectedIndex());
}

void Monitor::StartInterval() {
  const int value =
      ReadIntervalSetting(p_.profile.ReadString(SettingsPath(), "TimeSet", "time", ""));
  p_.intervalField.SetValue(value);
  p_.timer.SetInterval(IntervalMilliseconds(p_.intervalField.Value()));
  // Setting the field raised its change event, which enabled Apply; nothing is unsaved yet.
  p_.window.SetApplyEnabled(false);
  p_.timer.SetEnabled(true);
}

void Monitor::IntervalChanged() { p_.window.SetApplyEnabled(true); }

void Monitor::ApplyInterval() {
  p_.timer.SetInterval(IntervalMilliseconds(p_.intervalField.Value()));
  // A failed write raises out of here: the timer already runs at the new interval, but nothing
  // is logged and Apply stays enabled so the user can try again.
  p_.profile.WriteString(SettingsPath(), "TimeSet", "time",
                         std::to_string(p_.intervalField.Value()));
  p_.window.ShowLogPage();
  AppendLogLine(": 检测间隔设" + std::to_string(p_.intervalField.Value()) + "秒");
  p_.window.SetApplyEnabled(false);
}

void Monitor::StartSequence() {
  StartInterval();
  p_.window.ShowLogPage();
  // Missing files are the usual first run and are no error. Each file has its own guard: an
  // unreadable address file must not keep the earlier log from loading, or the exit would
  // write a log of one run over it.
  try {
    LoadTextList(p_.addresses, p_.files, AddressFilePath());
    addressFileLoaded_ = true;
  } catch (...) {
    // What the list shows instead; the user's adds come after these.
    startEntriesLeft_ = p_.addresses.Count();
  }
  try {
    LoadTextList(p_.log, p_.files, LogFilePath());
    logIsWhole_ = true;
  } catch (...) {
  }
  AppendLogLine(": 启动软件");
}

bool Monitor::ExitConfirmation() {
  if (p_.prompts.Confirm("是否确定退出程序？", "退出") == Answer::No) return false;
  p_.window.RemoveTrayIcon();
  return true;
}

void Monitor::ExitSequence() {
  if (exitDone_) return;
  try {
    SaveAddresses();
    AppendLogLine(": 关闭软件");
    SaveLog();
    exitDone_ = true;
  } catch (...) {
    // The program runs on after a failed save, so it needs its icon back to be reachable once
    // the window is hidden again.
    p_.window.RestoreTrayIcon();
    throw;
  }
}

void Monitor::SaveAddresses() {
  if (addressFileLoaded_) {
    SaveTextList(p_.addresses, p_.files, AddressFilePath());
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
    SaveTextList(p_.addresses, p_.files, AddressFilePath());
    // The file now holds the list: a retried exit saves it as any loaded list.
    addressFileLoaded_ = true;
    return;
  }
  const int count = p_.addresses.Count();
  if (startEntriesLeft_ >= count) return;
  // Read by the same rules as a load, so the user's entries are written back as a load would
  // have shown them.
  TextLines merged = TextLines::FromFileBytes(std::move(*users));
  for (int i = startEntriesLeft_; i < count; ++i) merged.Append(p_.addresses.Get(i));
  p_.files.WriteAll(AddressFilePath(), std::string(merged.FileBytes()));
  // The program runs on if a later step of the exit fails: from here the list is the file's,
  // so a retried exit saves it as any loaded list and adds nothing twice.
  p_.addresses.Assign(std::move(merged));
  p_.statuses.Clear();
  addressFileLoaded_ = true;
}

void Monitor::SaveLog() {
  if (logIsWhole_) {
    SaveTextList(p_.log, p_.files, LogFilePath());
    return;
  }
  // The file could not be read at start (another program held it open for writing, say), so
  // the log holds only this run's lines; writing them alone would wipe out every earlier run.
  // If the file can be read now, its lines go first; if it is missing, the plain save is right.
  // If it is there but still unreadable, the failure is reported and the file is not touched.
  const std::optional<std::string> earlier = ReadAgain(LogFilePath());
  if (!earlier) {
    SaveTextList(p_.log, p_.files, LogFilePath());
    return;
  }
  // Read by the same rules as a load, so the earlier lines are written back as a load would
  // have shown them.
  std::string bytes(TextLines::FromFileBytes(std::move(*earlier)).FileBytes());
  bytes.append(p_.log.FileBytes());
  p_.files.WriteAll(LogFilePath(), bytes);
}

std::optional<std::string> Monitor::ReadAgain(const std::string& path) {
  try {
    return p_.files.ReadAll(path);
  } catch (const FileNotFound&) {
    return std::nullopt;
  }
}

void Monitor::SessionEnded(bool ending) {
  if (ending) {
    ExitSequence();
  } else {
    p_.window.RestoreTrayIcon();
  }
}

std::string Monitor::SettingsPath() const { return p_.programDirectory + "SetUp.ini"; }
std::string Monitor::AddressFilePath() const { return p_.programDirectory + "UrlList.dat"; }
std::string Monitor::LogFilePath() const { return p_.programDirectory + "LogList.dat"; }

}  // namespace dorvane
