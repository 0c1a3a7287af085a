// The system seams: busy cursor, connection test, clock and regional settings, profile files,
// whole-file access and the program's own path.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "seams.h"

namespace dorvane {

// The application-wide screen cursor. There is one per process.
class Win32ScreenCursor : public ScreenCursor {
 public:
  void Set(int cursor) override;
  int Cursor() const { return cursor_; }
  // For a window's WM_SETCURSOR: while the screen cursor is not crDefault, sets it and returns
  // true (the window then returns TRUE); otherwise the window picks its own cursor.
  bool ApplyToWindow();

 private:
  HCURSOR BusyCursor();
  int cursor_ = crDefault;
  HCURSOR busy_ = nullptr;
};

Win32ScreenCursor& ScreenCursorInstance();

class Win32Probe : public Probe {
 public:
  bool Check(const std::string& url) override;
};

class Win32Clock : public Clock {
 public:
  Win32Clock();
  LocalTime Now() override;
  const RegionalSettings& Regional() override { return regional_; }
  // Windows announced a settings change (WM_SETTINGCHANGE).
  void ReloadRegional();

 private:
  RegionalSettings regional_;
};

// The settings as the user's locale gives them now, in the system's ANSI code page.
RegionalSettings ReadRegionalSettings();

// The system's own test for the first byte of a double-byte character of its ANSI code page.
bool AnsiLeadByte(unsigned char byte);

class Win32Profile : public ProfileStore {
 public:
  std::string ReadString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback) override;
  void WriteString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override;
};

class Win32FileSystem : public FileSystem {
 public:
  std::string ReadAll(const std::string& path) override;
  void WriteAll(const std::string& path, std::string_view bytes) override;
};

// The system's text for error `code`, without its trailing blanks, line ends and full stop.
std::string SystemErrorText(DWORD code);
// `path` made absolute the way the system would open it.
std::string FullPathName(const std::string& path);

// The running executable's full path, as the system reports it (at most 260 characters).
std::string ModulePath();
// The folder of the running executable, with its trailing backslash.
std::string ProgramDirectory();

}  // namespace dorvane
