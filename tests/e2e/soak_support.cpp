/*
 * Drives the running program through checks that alternate between an answering and a silent port,
 * and reads its resource use between them. A pass switches the port, triggers the check by
 * command, then polls the log list and the banner until both show the result, and returns the
 * elapsed milliseconds. Object counts come from a DLL loaded into the program, which shares them
 * through a named section and two events; memory figures come from the system's process record.
 * Failures in either path surface as DriverError.
 */
#include "soak_support.h"

#include <cstdio>

#include "ui/control_ids.h"

namespace dorvane::e2e {

namespace {

const std::wstring kUp = L"网络通路";
const std::wstring kDown = L"网络连接中断";

double Milliseconds() {
  // Ticks per millisecond, queried once because the frequency is fixed while the system runs: at
  // 10,000,000 ticks a second this is 10,000, so 25,000 ticks read as 2.5 ms.
  static const double perMs = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / perMs;
}

std::wstring ListText(HWND list, LRESULT index) {
  const LRESULT length =
      SendWaiting(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0, "LB_GETTEXTLEN");
  // A negative length is the list box's error result, as for an index past the end; it must not
  // reach the size computation below.
  if (length < 0) return {};
  // The reported length leaves out the terminating null that LB_GETTEXT also writes, hence one
  // more character here and the trim to the returned count afterwards.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = SendWaiting(list, LB_GETTEXT, static_cast<WPARAM>(index),
                                  reinterpret_cast<LPARAM>(text.data()), "LB_GETTEXT");
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

FlappingChecks::FlappingChecks(const App& app, HttpResponder& port)
    : app_(app),
      port_(port),
      log_(app.Control(dorvane::ids::ListBox3)),
      banner_(app.Control(dorvane::ids::Panel2)) {}

long FlappingChecks::LogLines() const {
  return static_cast<long>(SendWaiting(log_, LB_GETCOUNT, 0, 0, "LB_GETCOUNT"));
}

double FlappingChecks::Pass() {
  // The port changes state before the check is triggered and before the clock starts, so the check
  // meets the new state and the switch is not timed.
  const bool up = !listening_;
  if (up) {
    port_.Start();
  } else {
    port_.Stop();
  }
  listening_ = up;
  const std::wstring& banner = up ? kUp : kDown;
  const long before = LogLines();
  const double start = Milliseconds();
  app_.Command(dorvane::ids::ToolButton1);
  const ULONGLONG deadline = GetTickCount64() + Deadline(30000);
  // The pass runs inside one handler; a sent message is answered only between two handlers, so
  // each Settle returns at the earliest moment the pass can be seen to be over.
  for (;;) {
    app_.Settle();
    const long lines = LogLines();
    // A surplus line can't go away by waiting, so this fails at once instead of running to the
    // deadline.
    if (lines > before + 1)
      throw DriverError("pass " + std::to_string(passes_ + 1) + " added " +
                        std::to_string(lines - before) + " log lines");
    // Both signs are required: the line count alone would not show that the banner has changed
    // too.
    if (lines == before + 1 && App::Text(banner_) == banner) break;
    if (GetTickCount64() > deadline)
      throw DriverError("pass " + std::to_string(passes_ + 1) + ": no banner " + ToUtf8(banner) +
                        " and one more log line within " + std::to_string(Deadline(30000) / 1000) +
                        " s (lines " + std::to_string(lines - before) + ", banner " +
                        ToUtf8(App::Text(banner_)) + ")");
  }
  const double elapsed = Milliseconds() - start;
  // List indexes start at 0, so the old count is the new line's index: with 7 lines before, the
  // new one is at 7.
  const std::wstring line = ListText(log_, before);
  if (!IsLogLine(line, L": " + banner))
    throw DriverError("pass " + std::to_string(passes_ + 1) + " logged " + ToUtf8(line));
  ++passes_;
  // Adds up only lines logged by passes, in ANSI bytes; lines already in the log count in
  // LogLines() but not here.
  lineBytes_ += static_cast<long long>(ToAnsi(line).size());
  return elapsed;
}

// ---------------------------------------------------------------------------------------------

OutsideMemory ReadOutsideMemory(DWORD pid) {
  const auto record = ProcessRecord(pid);
  if (!record) throw DriverError("no system record of process " + std::to_string(pid));
  const VM_COUNTERS& vm = record->VirtualMemoryCounters;
  return {vm.PagefileUsage, vm.WorkingSetSize, vm.VirtualSize};
}

// ---------------------------------------------------------------------------------------------

ObjectCounter::ObjectCounter(const App& app, const std::wstring& helpers) {
  // The DLL must be loaded first: the section and events opened below are looked up by names that
  // carry the program's process id.
  LoadIntoProgram(app, helpers + L"\\e2e_load_library.exe", helpers + L"\\e2e_object_counter.dll");
  const DWORD pid = app.Pid();
  section_ = OpenFileMappingW(FILE_MAP_READ, FALSE, ObjectCountsName(L"Section", pid).c_str());
  ask_ = OpenEventW(EVENT_MODIFY_STATE, FALSE, ObjectCountsName(L"Ask", pid).c_str());
  answered_ = OpenEventW(SYNCHRONIZE, FALSE, ObjectCountsName(L"Answered", pid).c_str());
  if (section_)
    counts_ = static_cast<const ObjectCounts*>(
        MapViewOfFile(section_, FILE_MAP_READ, 0, 0, sizeof(ObjectCounts)));
  if (!counts_ || !ask_ || !answered_)
    throw DriverError("the object counter's section or events are missing, error " +
                      std::to_string(GetLastError()));
}

ObjectCounter::~ObjectCounter() {
  if (counts_) UnmapViewOfFile(counts_);
  for (HANDLE h : {section_, ask_, answered_})
    if (h) CloseHandle(h);
}

ObjectCounts ObjectCounter::Read() {
  // Taken before the request is signalled, so that exactly one new answer can be told: from 5,
  // only 6 is accepted.
  const LONG before = counts_->answers;
  SetEvent(ask_);
  if (WaitForSingleObject(answered_, Deadline(60000)) != WAIT_OBJECT_0 ||
      counts_->answers != before + 1)
    throw DriverError("the object counter did not answer");
  // Returns a copy, so a later request can't alter counts the caller keeps for comparison.
  return *counts_;
}

std::string Describe(const ObjectCounts& counts) {
  char text[256];
  std::snprintf(
      text, sizeof text,
      "kernel handles %ld, GDI objects %ld (brushes %ld, bitmaps %ld, fonts %ld, DCs %ld), "
      "icons %ld, windows %ld, heap %.1f KiB",
      counts.kernelHandles, counts.gdiObjects, counts.gdiByType[OBJ_BRUSH],
      counts.gdiByType[OBJ_BITMAP], counts.gdiByType[OBJ_FONT],
      counts.gdiByType[OBJ_DC] + counts.gdiByType[OBJ_MEMDC], counts.icons, counts.windows,
      static_cast<double>(counts.heapBytes) / 1024.0);
  return text;
}

}  // namespace dorvane::e2e
