// The narrow interfaces through which the monitoring logic reaches the window, the system and
// the disk. The logic declares what it needs here; the Win32 front end implements each over a
// real control or system call, and the native tests implement each in memory.
//
// Nothing here includes <windows.h>: the logic must compile and run on any host.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "row_edits.h"
#include "text_lines.h"

namespace dorvane {

// Every failure the program reports is one of these, carrying the text the user is shown.
// It is raised by the layer that failed and shown by the application's exception report.
class AppError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be opened because it is not there, as opposed to one that is there but
// cannot be read (held by another program, unreadable, too big to hold in memory).
class FileNotFound : public AppError {
 public:
  using AppError::AppError;
};

// How the window shows one of the logic's lists (the address list, the status column, the
// log). The logic keeps every entry itself and hands the view its changes; it never reads a row
// back. A view holds each row's text, so the user and outside readers see every entry.
class ListView {
 public:
  virtual ~ListView() = default;
  // Shows `lines` in place of every row. When not every row can be shown, raises with no row
  // left, so the view and the logic's list end up one empty list.
  virtual void ShowAll(const TextLines& lines) = 0;
  // Adds a row at the end; when it cannot, raises with the rows as they were.
  virtual void Append(std::string_view text) = 0;
  // `index` is a row the view has.
  virtual void Delete(std::size_t index) = 0;
  // Turns the rows into `rows` by `edits` (see RowEdits), all at once, and leaves the
  // list as one emptied and refilled with `rows` would be: nothing selected, the first row
  // current and first in sight. Rows the edits leave alone stay as they are. When an edit
  // cannot be made, raises with no row left.
  virtual void Refill(const TextLines& rows, const std::vector<RowEdit>& edits) = 0;
  // -1 when no row is selected.
  virtual int SelectedIndex() const = 0;
  // Asks the view to select row `index`; an index the view does not have leaves no selection.
  virtual void Select(int index) = 0;
};

enum class BannerColour { Black, Highlight, Red };

// The status banner, which shows the status the logic keeps.
class Banner {
 public:
  virtual ~Banner() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetColour(BannerColour colour) = 0;
};

// The connection test: blocks until it knows, true when a connection to the host named in
// `url` can be made now.
class Probe {
 public:
  virtual ~Probe() = default;
  virtual bool Check(const std::string& url) = 0;
};

// The application-wide screen cursor, busy while a check pass runs.
class ScreenCursor {
 public:
  enum class State { Idle, Busy };
  virtual ~ScreenCursor() = default;
  // Takes effect at once, without waiting for the message loop.
  virtual void Set(State state) = 0;
};

// The periodic timer. Setting the interval it already has does not restart its count.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetInterval(unsigned milliseconds) = 0;
};

struct LocalTime {
  int year = 0;
  int month = 1;      // 1..12
  int day = 1;        // 1..31
  int dayOfWeek = 0;  // 0 = Sunday .. 6 = Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// The system's test for the first byte of a double-byte character in its ANSI code page (936
// on the systems the program is made for, 932 or none elsewhere).
using LeadByteTest = bool (*)(unsigned char byte);

// The user's regional date and time settings, as the system reports them.
struct RegionalSettings {
  // The code page the texts below are in: null for a single-byte one.
  LeadByteTest isLeadByte = nullptr;
  std::string shortDatePattern = "yyyy/M/d";  // Windows notation: d M y g, quoted literals
  std::string dateSeparator = "/";
  std::string timeSeparator = ":";
  bool hourLeadingZero = false;  // the regional leading-zero setting for hours
  bool twelveHourClock = false;
  std::string amText = "AM";
  std::string pmText = "PM";
  bool markerBeforeTime = false;  // the regional AM/PM marker position
  // Chinese, Japanese and Korean systems: era letters in the short-date pattern are dropped.
  bool farEast = false;
  std::string eraText;  // shown for era letters elsewhere
  std::vector<std::string> shortMonthNames = std::vector<std::string>(12);
  std::vector<std::string> longMonthNames = std::vector<std::string>(12);
  std::vector<std::string> shortDayNames = std::vector<std::string>(7);  // Sunday first
  std::vector<std::string> longDayNames = std::vector<std::string>(7);
};

// The clock and the regional settings it is rendered with. The front end re-reads the
// settings whenever Windows announces a change, so Regional() is asked at every use.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  virtual const RegionalSettings& Regional() = 0;
};

enum class Answer { Yes, No, Other };

// Settings and memory of the log's save-file dialog. The dialog opens with `fileName` in
// `initialDir` and filter `filterIndex` (1-based); after a confirmed export `fileName` holds
// the full path (UTF-8, as every path of the seams) and `filterIndex` the filter chosen, and a
// cancelled one changes neither.
struct SaveDialogState {
  std::string title;
  std::string filter;  // "name|pattern|name|pattern"
  std::string defaultExt;
  std::string fileName;
  std::string initialDir;
  int filterIndex = 1;
};

// The boxes that wait for the user.
class Prompts {
 public:
  virtual ~Prompts() = default;
  // The system message box with Yes and No, owned by the window that has the keyboard focus,
  // or by the main window when none of the program's windows has it.
  virtual Answer Confirm(const std::string& text, const std::string& caption) = 0;
  // The plain warning dialog: the application's title as its caption, closed with "OK".
  virtual void Warn(const std::string& text) = 0;
  // Runs the save-file dialog; true when the user confirmed a file name.
  virtual bool RunSaveDialog(SaveDialogState& state) = 0;
};

// Paths. Every path the logic hands through these seams (the program's folder, its three files,
// the file an export goes to) is a UTF-8 string, so a folder named in any script, at any length,
// reaches its files: the front end turns it into UTF-16 for the system's wide calls. Texts the
// program shows and writes into its files stay in the ANSI code page; an error's what() names its
// path converted into that code page as well as the code page can hold it, and the front end
// keeps the whole path beside it for the user to see.

// Windows profile (INI) files, opened afresh at every call.
class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  // The value text of `key` (at most 2047 characters), or `fallback` when there is none.
  virtual std::string ReadString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& fallback) = 0;
  // Raises AppError("Unable to write to " + path) when the write fails.
  virtual void WriteString(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& value) = 0;
};

// What tells that a file is still the one the program last read or wrote, without reading it:
// the file it is (its volume and its number there, whatever path reaches it), its size and its
// last write time.
struct FileStamp {
  unsigned long long volume = 0;
  unsigned long long index = 0;
  unsigned long long size = 0;
  unsigned long long writeTime = 0;
  bool operator==(const FileStamp&) const = default;
};

// Whole-file access with the share modes and errors of the program's text list files.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The whole file's bytes. Raises AppError("Cannot open file \"<full path>\". <reason>") when
  // the file cannot be opened (held open for writing by another program, say); FileNotFound,
  // with the same text, when it is not there at all.
  virtual std::string ReadAll(const std::string& path) = 0;
  // Replaces the file with `bytes` so that it is always either the whole old or the whole new
  // content. Raises AppError("Cannot create file \"<full path>\". <reason>") when it cannot be
  // created, AppError("Stream write error") when writing fails after that.
  virtual void WriteAll(const std::string& path, std::string_view bytes) = 0;
  // Replaces the file at `path` as WriteAll does, with the entries of the file at `earlier` read
  // by the text list rules (SplitTextList), each followed by CR LF, and then `bytes`. A missing
  // `earlier` adds nothing; one that is there but cannot be opened raises ReadAll's error and
  // nothing is written. `earlier` may be `path` itself.
  //
  // `path`'s and `earlier`'s name may differ for the same file (another drive letter, say).
  //
  // This form holds the whole earlier file in memory; the Win32 one copies it in pieces, so a
  // file too big to hold is carried over all the same.
  virtual void WriteAfterTextList(const std::string& path, const std::string& earlier,
                                  std::string_view bytes) {
    std::string all;
    try {
      all = std::string(TextLines::FromFileBytes(ReadAll(earlier)).FileBytes());
    } catch (const FileNotFound&) {
    }
    all.append(bytes);
    WriteAll(path, all);
  }
  // WriteAll of `bytes` followed by `then`, without joining them in memory first: a line can
  // always be written after a list too big to grow.
  virtual void WriteAllThen(const std::string& path, std::string_view bytes,
                            std::string_view then) {
    std::string all(bytes);
    all.append(then);
    WriteAll(path, all);
  }
  // True when both paths reach one file that is there, however each is spelt; a file that is
  // not there is the same as none.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // The file's stamp now; none when it is not there or cannot be asked.
  virtual std::optional<FileStamp> Stamp(const std::string& path) = 0;
  // Adds `bytes` after the file's end when the file still has the stamp `known`. False, with
  // nothing written, when it has another (another program changed or replaced it) or cannot be
  // opened for writing: the caller then saves it whole, which reports a refusal in its own
  // words. A failed write leaves the file as long as it was and raises
  // AppError("Stream write error").
  virtual bool AppendIfUnchanged(const std::string& path, const FileStamp& known,
                                 std::string_view bytes) = 0;
};

// The single-line address field.
class TextField {
 public:
  virtual ~TextField() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
};

// The interval spin field.
class IntervalField {
 public:
  virtual ~IntervalField() = default;
  // The whole number in the field, even outside its range; text that is not one reads as the
  // minimum (see ReadFieldValue in interval.h).
  virtual int Value() const = 0;
  // Sets the field, clamped into its range.
  virtual void SetValue(int value) = 0;
};

// What the logic asks of the main window itself.
class WindowHooks {
 public:
  virtual ~WindowHooks() = default;
  // The window's activation notification, raised on a status change. It neither shows the
  // window nor brings it to the front.
  virtual void RaiseActivation() = 0;
  virtual void ShowLogPage() = 0;
};

}  // namespace dorvane
