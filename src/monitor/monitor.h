// The monitoring logic: the check pass and status rules, the activity log, the address list
// commands, the check interval and the start and exit sequences. The window's handlers are one
// call each into here; everything the logic touches comes in through the seams.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "seams.h"
#include "shown_list.h"
#include "text_lines.h"

namespace dorvane {

struct MonitorParts {
  ListView& addresses;  // ListBox1
  ListView& statuses;   // ListBox2, parallel by index to the addresses after a pass
  ListView& log;        // ListBox3
  Banner& banner;       // Panel2
  Probe& probe;
  ScreenCursor& cursor;
  Timer& timer;  // Timer1
  Clock& clock;
  Prompts& prompts;
  ProfileStore& profile;
  FileSystem& files;
  TextField& addressField;       // Edit1
  IntervalField& intervalField;  // SpinEdit1
  WindowHooks& window;
  std::string programDirectory;  // ends with its separator
};

class Monitor {
 public:
  explicit Monitor(MonitorParts parts);
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  enum class List { Addresses, Statuses, Log };
  // A list's entries, which are what every count, entry, save and export reads.
  const TextLines& Lines(List list) const { return Shown(list).Lines(); }
  // Replaces a list's entries and shows them.
  void Assign(List list, TextLines lines) { Shown(list).Assign(std::move(lines)); }
  // Shows the program's own two addresses, which the address list holds until the start loads
  // UrlList.dat, and keeps whenever that file cannot be read.
  void ShowBuiltInAddresses();

  // Check pass: probes every address in list order and refills the status column; true when
  // at least one answered.
  bool CheckAllAddresses();
  // Status rules: banner text and colour, and a log line plus the activation notification
  // when the status differs from the last one (there is none before the first pass).
  void ApplyCheckResult(bool reachable);
  // The status of the last pass; none before the first.
  std::optional<bool> Reachable() const { return reachable_; }
  // What a timer tick and the toolbar's check command both run.
  void RunCheck();

  // Appends timestamp + eventText (which begins with ": ") to the activity log.
  void AppendLogLine(const std::string& eventText);
  void ClearLog();   // popup "清空日志文件"
  void ExportLog();  // popup "保存日志"

  // Where an add comes from; each has its own count of entries above which it warns.
  enum class AddFrom {
    Command,  // 添加: warns above 6 entries
    Enter,    // Enter in the address field: warns above 4 entries
  };
  // Adds "http://" + the trimmed field text; warns when the list then has more entries than
  // `from` allows.
  void AddAddress(AddFrom from);
  // Double click on the address list: delete the selected address after confirmation.
  void DeleteSelectedAddress();

  // The interval's part of the start sequence: the stored interval, shown and applied.
  void StartInterval();
  // 应用: the interval the field shows is applied, stored and logged. A failed store raises
  // after the timer took the interval, with nothing logged.
  void ApplyInterval();
  // The interval the timer runs at, in seconds, whatever the field shows meanwhile.
  int AppliedInterval() const { return appliedInterval_; }

  void StartSequence();     // the window is created
  bool ExitConfirmation();  // a close was requested: true when it may go ahead
  // The close goes ahead: the address list is saved when UrlList.dat does not hold it already,
  // then the log, with the close line when the address list's save went through. A failure is
  // raised after the log's save and the program stays; a later call saves what still needs it.
  // Once it has gone through, a later call does nothing, so this run's lines reach LogList.dat
  // once.
  void ExitSequence();
  // The session is about to end: both lists are saved as the exit saves them, without the
  // close line (the log's new lines only added after the file's own, while the file is as this
  // run last read or wrote it), and then the user is asked as at any close (`askUser`), or, with
  // nobody there to answer, the close goes ahead at once. True when the session may end. A failed
  // save is not raised: the exit saves again and reports it then.
  bool SessionMayEnd(bool askUser);
  // Both lists saved as the exit saves them, without the close line, for an end of the session
  // the program may not live through. A failed save is not raised: the exit saves again and
  // reports it then.
  void SaveForSession();
  // The session ends, after SessionMayEnd allowed it: the exit's saves and its close line, the
  // log saved even when the address list's save fails, whose failure is raised afterwards. An
  // end called off asks nothing of the logic: the program runs on as it was.
  void SessionEnds();
  bool ExitDone() const { return exitDone_; }

  std::string SettingsPath() const;
  std::string AddressFilePath() const;
  std::string LogFilePath() const;

 private:
  // Loads LogList.dat into the log, and its stamp when new lines may go after its own.
  void LoadLog();
  // True when UrlList.dat, read now, holds the address list.
  bool AddressFileHoldsList();
  // Writes the address list to UrlList.dat when the file does not hold it already, and never
  // replaces a list the start could not read with the built-in one.
  void SaveAddresses();
  enum class SaveHow {
    Whole,                // a new file, put in place whole
    AppendWhenUnchanged,  // only the lines the file lacks, while nothing else changed it
  };
  // Writes the log to LogList.dat, then `after`, keeping an earlier log the start could not
  // read.
  void SaveLog(std::string_view after, SaveHow how);
  // After the log and `after` reached LogList.dat: what the file holds now.
  void LogSaved(std::string_view after);
  // Saves the log with the close line after it, and then shows the line.
  void SaveLogWithCloseLine(SaveHow how);
  // Timestamp + eventText.
  std::string LogLine(const std::string& eventText) const;
  // The log's lines that LogList.dat does not hold yet.
  std::string_view UnsavedLogBytes() const;
  // Reads a file the start could not read: its bytes, or nothing when it is not there. Any
  // other failure, running out of memory included, is raised, so that a file that is there but
  // still unreadable is never written over.
  std::optional<std::string> ReadAgain(const std::string& path);

  ShownList& Shown(List list);
  const ShownList& Shown(List list) const;

  MonitorParts p_;
  ShownList addresses_;
  ShownList statuses_;
  ShownList log_;
  SaveDialogState exportDialog_;
  std::optional<bool> reachable_;
  int appliedInterval_ = 0;
  // True when the log holds everything LogList.dat is to get: the start read the file, or the
  // user cleared the log. False while the file may hold earlier lines the start could not read.
  bool logIsWhole_ = false;
  // False while the address list shows the built-in addresses: the start could not read
  // UrlList.dat.
  bool addressFileLoaded_ = false;
  // While UrlList.dat is not loaded: how many of the list's first entries are the ones it
  // showed at start; the user's adds of this run follow them.
  int startEntriesLeft_ = 0;
  // How many of the log's first bytes LogList.dat holds (after its own earlier lines, while the
  // log is not whole), as the start read them or a save of this run, or an export onto the
  // file, put them there.
  std::size_t logBytesInFile_ = 0;
  // LogList.dat's stamp when this run last read or wrote it, while the file then held the log's
  // first logBytesInFile_ bytes as written; none when that is not known (and after a clear).
  std::optional<FileStamp> logStamp_;
  bool exitDone_ = false;  // the exit sequence has saved everything
};

}  // namespace dorvane
