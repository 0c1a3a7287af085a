// What the soak scenario and the soak benchmark share: one check pass through the toolbar's "检测"
// that waits for its log line, and the program's counts of handles, objects and memory.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "driver.h"
#include "object_counts.h"

namespace dorvane::e2e {

// Runs passes through the toolbar's "检测", each after opening or closing the program's one
// address, a loopback port the responder listens on (and answers) or leaves refusing, so every
// pass changes the status: the banner flips and one log line is added.
class FlappingChecks {
 public:
  // `port` is listening when the checks begin.
  FlappingChecks(const App& app, HttpResponder& port);
  // Switches the port, posts the command and waits until the banner shows the new status and
  // the log holds one line more whose event matches it; returns the milliseconds from the post
  // to that sign. Throws DriverError when the program does otherwise.
  double Pass();
  int Passes() const { return passes_; }
  long LogLines() const;
  // The bytes (code page 936) of the lines these passes logged.
  long long LineBytes() const { return lineBytes_; }

 private:
  const App& app_;
  HttpResponder& port_;
  bool listening_ = true;
  HWND log_;
  HWND banner_;
  int passes_ = 0;
  long long lineBytes_ = 0;
};

// The program's memory, from outside: Wine fills these from the Linux side of the process
// (/proc/PID/status), so under qemu they are the emulator's as well.
struct OutsideMemory {
  unsigned long long anonymous = 0;  // PagefileUsage: resident anonymous memory under Wine
  unsigned long long workingSet = 0;
  unsigned long long virtualSize = 0;
};
OutsideMemory ReadOutsideMemory(DWORD pid);

// Loads the object counter library into the program (the build of the program's own width)
// and asks it for counts.
class ObjectCounter {
 public:
  // `helpers` is the folder holding e2e_object_counter.dll and e2e_load_library.exe of the
  // program's width.
  ObjectCounter(const App& app, const std::wstring& helpers);
  ~ObjectCounter();
  ObjectCounter(const ObjectCounter&) = delete;
  ObjectCounter& operator=(const ObjectCounter&) = delete;

  ObjectCounts Read();

 private:
  HANDLE section_ = nullptr;
  HANDLE ask_ = nullptr;
  HANDLE answered_ = nullptr;
  const ObjectCounts* counts_ = nullptr;
};

// The counts a soak compares, in one line for a failure message or a benchmark note.
std::string Describe(const ObjectCounts& counts);

}  // namespace dorvane::e2e
