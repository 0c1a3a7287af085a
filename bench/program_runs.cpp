#include "program_runs.h"

// psapi.h needs the types of windows.h first.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include "bench_util.h"
#include "driver.h"
#include "linux_side.h"
#include "listbox.h"
#include "files.h"
#include "shown_list.h"
#include "text_lines.h"
#include "text_list_file.h"
#include "ui/control_ids.h"

namespace dorvane::bench {

namespace {

using e2e::ScenarioFolder;

constexpr int kLogList = dorvane::ids::ListBox3;

// A folder the program starts in: one loopback address nobody answers (the built-in list names
// public sites), the longest interval so no tick falls inside a measurement, and the log.
std::unique_ptr<ScenarioFolder> MakeFolder(const ProgramBenchArgs& args, const std::string& name,
                                           const std::string& logBytes) {
  auto folder = std::make_unique<ScenarioFolder>(args.runs, name);
  folder->Write("UrlList.dat", LoopbackUrl(ClosedLoopbackPorts(1).front()) + "\r\n");
  folder->Write("SetUp.ini", "[TimeSet]\r\ntime=600\r\n");
  folder->Write("LogList.dat", logBytes);
  return folder;
}

BOOL CALLBACK FindLogListProc(HWND hwnd, LPARAM param) {
  if (GetDlgCtrlID(hwnd) != kLogList) return TRUE;
  *reinterpret_cast<HWND*>(param) = hwnd;
  return FALSE;
}

HWND LogListOf(HWND main) {
  HWND found = nullptr;
  EnumChildWindows(main, FindLogListProc, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The program started straight from here rather than through e2e::App, which copies the
// executable first and polls at a coarser step: only the start itself is timed.
class Started {
 public:
  Started(const ScenarioFolder& folder, int expectedLines) {
    const std::wstring exe = folder.Path("Dorvane.exe");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + exe + L"\"";
    const double t0 = Now();
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.Dir().c_str(), &startup, &process_)) {
      throw std::runtime_error("cannot start Dorvane.exe");
    }
    HWND main = nullptr;
    for (;;) {
      if (WaitForSingleObject(process_.hProcess, 0) != WAIT_TIMEOUT) {
        throw std::runtime_error("Dorvane.exe ended at start");
      }
      if (Now() - t0 > 60) throw std::runtime_error("no window within 60 s");
      if (!main) main = e2e::FindProcessWindow(process_.dwProcessId, L"TForm1");
      if (main && IsWindowVisible(main)) {
        DWORD_PTR count = 0;
        HWND list = LogListOf(main);
        if (list && SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 10000, &count) &&
            static_cast<int>(count) == expectedLines) {
          break;
        }
      }
      // Short enough to see the moment, long enough not to take the CPU from the program.
      Sleep(2);
    }
    seconds_ = Now() - t0;
    main_ = main;
  }
  ~Started() {
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 0);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  double Seconds() const { return seconds_; }
  HANDLE Process() const { return process_.hProcess; }
  HWND Main() const { return main_; }

  // Waits until the program has painted and handled everything its start queued.
  void Settle() const {
    DWORD_PTR result = 0;
    Sleep(300);
    SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
    Sleep(300);
  }

 private:
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
  double seconds_ = 0;
};

double Seconds(const FILETIME& f) {
  return static_cast<double>((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) /
         1e7;
}

// CPU time of process `pid`, summed over its threads. Wine 8 answers GetProcessTimes for
// another process with the caller's own times, but GetThreadTimes of another process's
// threads with theirs.
double ThreadCpuSeconds(DWORD pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) throw std::runtime_error("no thread snapshot");
  double total = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
    if (!thread) continue;
    FILETIME created, exited, kernel, user;
    if (GetThreadTimes(thread, &created, &exited, &kernel, &user)) {
      total += Seconds(kernel) + Seconds(user);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return total;
}

PROCESS_MEMORY_COUNTERS MemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) {
    throw std::runtime_error("GetProcessMemoryInfo failed, error " +
                             std::to_string(GetLastError()));
  }
  return counters;
}

double CpuSeconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    throw std::runtime_error("GetProcessTimes failed, error " + std::to_string(GetLastError()));
  }
  return Seconds(kernel) + Seconds(user);
}

double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The least any program pays to show a list file's lines in a list box: read the file whole,
// split it in place and add every line to a list box of the program's own kind (the common
// controls' version 6, through Dorvane.exe's manifest), with redraw off and storage reserved.
class PlatformFloor {
 public:
  explicit PlatformFloor(const std::wstring& exe) {
    ACTCTXW context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = exe.c_str();
    context.lpResourceName = MAKEINTRESOURCEW(1);
    context_ = CreateActCtxW(&context);
    if (context_ == INVALID_HANDLE_VALUE) throw std::runtime_error("no activation context");
    host_ = CreateWindowExW(0, L"STATIC", L"floor", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  }
  ~PlatformFloor() {
    DestroyWindow(host_);
    ReleaseActCtx(context_);
  }
  PlatformFloor(const PlatformFloor&) = delete;
  PlatformFloor& operator=(const PlatformFloor&) = delete;

  // Seconds to read `file` and fill a fresh list box with its lines (CR LF ends); `readSeconds`
  // gets the read's share when given.
  double Load(const std::wstring& file, int expectedLines, double* readSeconds = nullptr) {
    ULONG_PTR cookie = 0;
    ActivateActCtx(context_, &cookie);
    HWND list =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"ListBox", L"",
                        WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 3,
                        2, 297, 161, host_, nullptr, GetModuleHandleW(nullptr), nullptr);
    DeactivateActCtx(0, cookie);
    if (!list) throw std::runtime_error("no list box for the floor");
    if (module_.empty()) module_ = ModuleOf(list);

    const double t0 = Now();
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("floor: cannot open the log");
    const DWORD size = GetFileSize(h, nullptr);
    std::unique_ptr<char[]> bytes(new char[size + 1]);
    DWORD got = 0;
    const bool read = ReadFile(h, bytes.get(), size, &got, nullptr) && got == size;
    CloseHandle(h);
    if (!read) throw std::runtime_error("floor: cannot read the log");
    if (readSeconds) *readSeconds = Now() - t0;
    char* const end = bytes.get() + size;
    WPARAM lines = 0;
    for (const char* p = bytes.get(); (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));
         ++p) {
      ++lines;
    }
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_INITSTORAGE, lines, static_cast<LPARAM>(size));
    for (char* p = bytes.get(); p < end;) {
      char* lf = static_cast<char*>(std::memchr(p, '\n', end - p));
      lf[-1] = '\0';
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
      p = lf + 1;
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    const double seconds = Now() - t0;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    DestroyWindow(list);
    if (count != expectedLines) throw std::runtime_error("floor: the list box missed lines");
    return seconds;
  }
  const std::string& ListModule() const { return module_; }

  struct StartParts {
    double read = 0, copy = 0, rows = 0, paint = 0;
  };
  // The start's own load of the log, through the program's code, in its parts: the file read
  // whole, the program's copy of its lines, the list box's rows, and the list's first paint
  // in a shown window.
  StartParts LoadAsTheStartDoes(const std::string& file, int expectedLines) {
    ULONG_PTR cookie = 0;
    ActivateActCtx(context_, &cookie);
    HWND shown = CreateWindowExW(WS_EX_NOACTIVATE, L"STATIC", L"start", WS_POPUP, 0, 0, 400, 300,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    StartParts parts;
    {
      ListBox list;
      ShownList log(list);
      CreateArgs create;
      create.parent = shown;
      create.id = kLogList;
      create.x = 3;
      create.y = 2;
      create.width = 297;
      create.height = 161;
      list.Create(create, 12);
      DeactivateActCtx(0, cookie);
      ShowWindow(shown, SW_SHOWNOACTIVATE);
      UpdateWindow(shown);

      Win32FileSystem files;
      double t0 = Now();
      std::string bytes = files.ReadAll(file);
      parts.read = Now() - t0;
      t0 = Now();
      TextLines lines = TextLines::FromFileBytes(std::move(bytes));
      parts.copy = Now() - t0;
      t0 = Now();
      log.Assign(std::move(lines));
      parts.rows = Now() - t0;
      t0 = Now();
      UpdateWindow(list.Handle());
      parts.paint = Now() - t0;
      if (log.Count() != expectedLines || list.Count() != expectedLines)
        throw std::runtime_error("the start's load missed lines");
    }
    DestroyWindow(shown);
    return parts;
  }

 private:
  static std::string ModuleOf(HWND list) {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(GetClassLongPtrW(list, GCLP_WNDPROC)), &module);
    char name[MAX_PATH] = {};
    GetModuleFileNameA(module, name, MAX_PATH);
    return name;
  }
  HANDLE context_ = INVALID_HANDLE_VALUE;
  HWND host_ = nullptr;
  std::string module_;
};

// Asks the program to close, answers Yes, and returns the seconds from the answer until the
// process is gone; `process` (opened with SYNCHRONIZE) is closed here.
double TimeExitAfterYes(e2e::App& app, HANDLE process, DWORD timeoutMs) {
  app.Close();
  const e2e::Box box = app.WaitBox();
  const double t0 = Now();
  PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box.hwnd, IDYES)));
  const bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
  const double seconds = Now() - t0;
  CloseHandle(process);
  if (!ended) throw std::runtime_error("Dorvane.exe did not end after Yes");
  return seconds;
}

}  // namespace

void StartBench(const ProgramBenchArgs& args) {
  const std::string longLog = JoinTextList(SampleLogLines(args.logLines));
  auto withLog = MakeFolder(args, "start-long", longLog);
  auto empty = MakeFolder(args, "start-empty", "");
  for (const ScenarioFolder* folder : {withLog.get(), empty.get()}) {
    if (!CopyFileW(args.exe.c_str(), folder->Path("Dorvane.exe").c_str(), FALSE)) {
      throw std::runtime_error("cannot copy Dorvane.exe");
    }
  }
  PlatformFloor floor(args.exe);
  const std::wstring logFile = withLog->Path("LogList.dat");

  std::vector<double> longStarts, emptyStarts, floors, floorReads, longPeak, emptyPeak,
      longPagefile, emptyPagefile, reads, copies, rows, paints;
  auto measure = [&](const ScenarioFolder& folder, int lines, std::vector<double>& starts,
                     std::vector<double>& peak, std::vector<double>& pagefile) {
    // The start line is added to whatever the file held.
    Started run(folder, lines + 1);
    starts.push_back(run.Seconds());
    run.Settle();
    const auto memory = MemoryOf(run.Process());
    peak.push_back(MiB(memory.PeakWorkingSetSize));
    pagefile.push_back(MiB(memory.PeakPagefileUsage));
  };
  // One start of each first: Wine maps the program's libraries the first time.
  { Started warm(*empty, 1); }
  floor.Load(logFile, args.logLines);
  for (int i = 0; i < args.starts; ++i) {
    measure(*withLog, args.logLines, longStarts, longPeak, longPagefile);
    measure(*empty, 0, emptyStarts, emptyPeak, emptyPagefile);
    double floorRead = 0;
    floors.push_back(floor.Load(logFile, args.logLines, &floorRead));
    floorReads.push_back(floorRead);
    const auto parts = floor.LoadAsTheStartDoes(e2e::ToAnsi(logFile), args.logLines);
    reads.push_back(parts.read);
    copies.push_back(parts.copy);
    rows.push_back(parts.rows);
    paints.push_back(parts.paint);
  }

  const std::string lines = std::to_string(args.logLines);
  // Each start with the log beside the start without it that followed it, and the floor loaded
  // right after the pair: the load of the moment falls on all three alike.
  std::vector<double> paired, pairedRatios;
  for (size_t i = 0; i < longStarts.size(); ++i) {
    paired.push_back(longStarts[i] - emptyStarts[i]);
    pairedRatios.push_back(paired.back() / floors[i]);
  }
  PrintRow({"start's extra time for a " + lines +
                "-line log vs the floor (read it, fill a list box), paired",
            Median(paired) * 1000, Median(floors) * 1000, "ms", 1.25, true});
  const auto [fewest, most] = std::minmax_element(paired.begin(), paired.end());
  const auto [lowest, highest] = std::minmax_element(pairedRatios.begin(), pairedRatios.end());
  char spread[300];
  std::snprintf(spread, sizeof spread,
                "start: paired extra (start with the log minus the start without it beside it) "
                "%.0f to %.0f ms over %zu pairs; each pair over the floor loaded beside it "
                "%.2fx to %.2fx, median %.2fx; medians apart: %.0f ms extra",
                *fewest * 1000, *most * 1000, paired.size(), *lowest, *highest,
                Median(pairedRatios), (Median(longStarts) - Median(emptyStarts)) * 1000);
  Note(spread);
  // Where the extra goes, each part against the floor's own share of it where it has one.
  const double floorRead = Median(floorReads), floorRows = Median(floors) - floorRead;
  const double partsSum = Median(reads) + Median(copies) + Median(rows) + Median(paints);
  const struct {
    const char* part;
    double ours, floor;
  } parts[] = {
      {"read the file whole", Median(reads), floorRead},
      {"the program's copy: its lines' offsets (the floor splits the bytes in place)",
       Median(copies), 0},
      {"the list box's rows", Median(rows), floorRows},
      {"the log list's first paint (the floor's list is never shown)", Median(paints), 0},
  };
  for (const auto& p : parts) {
    char line[300];
    std::snprintf(line, sizeof line, "start, where the extra goes: %-76s %8.1f ms, floor %8.1f ms",
                  p.part, p.ours * 1000, p.floor * 1000);
    Note(line);
  }
  char where[400];
  std::snprintf(where, sizeof where,
                "start: the parts (through the program's own code, in this process, medians of "
                "%d) add up to %.0f ms of the paired extra's %.0f ms; the other %.0f ms is the "
                "started program's alone (its larger memory and the load beside it)",
                args.starts, partsSum * 1000, Median(paired) * 1000,
                (Median(paired) - partsSum) * 1000);
  Note(where);
  PrintRow({"start to window shown, " + lines + "-line log vs empty log", Median(longStarts) * 1000,
            Median(emptyStarts) * 1000, "ms", 0, true});
  PrintRow({"peak working set, " + lines + "-line log vs empty log", Median(longPeak),
            Median(emptyPeak), "MiB", 0, true});
  PrintRow({"peak pagefile usage, " + lines + "-line log vs empty log", Median(longPagefile),
            Median(emptyPagefile), "MiB", 0, true});
  char text[300];
  std::snprintf(
      text, sizeof text,
      "start: median of %d starts each and %d floor loads, alternating; fastest start "
      "%.0f ms vs %.0f ms; floor's list box from %s",
      args.starts, args.starts, *std::min_element(longStarts.begin(), longStarts.end()) * 1000,
      *std::min_element(emptyStarts.begin(), emptyStarts.end()) * 1000, floor.ListModule().c_str());
  Note(text);
}

void IdleBench(const ProgramBenchArgs& args) {
  auto folder = MakeFolder(args, "idle", JoinTextList(SampleLogLines(10)));
  e2e::App app(args.exe, *folder);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION plain{};
  std::wstring commandLine = L"\"" + args.idleExe + L"\"";
  if (!CreateProcessW(args.idleExe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &plain)) {
    throw std::runtime_error("cannot start the plain window program");
  }
  HANDLE ours = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, app.Pid());
  if (!ours) throw std::runtime_error("cannot open Dorvane.exe's process");
  WaitForInputIdle(plain.hProcess, 10000);
  // Both have drawn and settled before the window opens.
  app.Settle();
  Sleep(2000);

  // Wine counts thread times in 10 ms ticks, as coarse as the target itself; the kernel's
  // scheduler counts the Linux threads behind each process in nanoseconds.
  const unsigned long oursUnix = UnixPidOf(folder->Path("Dorvane.exe"));
  const unsigned long plainUnix = UnixPidOf(args.idleExe);
  if (!oursUnix || !plainUnix) throw std::runtime_error("no Linux process found for the programs");
  const double ours0 = ThreadCpuSeconds(app.Pid()), plain0 = ThreadCpuSeconds(plain.dwProcessId);
  const double reported0 = CpuSeconds(ours), own0 = CpuSeconds(GetCurrentProcess());
  const double oursLinux0 = LinuxCpuMs(oursUnix), plainLinux0 = LinuxCpuMs(plainUnix);
  const double t0 = Now();
  Sleep(static_cast<DWORD>(args.idleSeconds) * 1000);
  const double oursLinux1 = LinuxCpuMs(oursUnix), plainLinux1 = LinuxCpuMs(plainUnix);
  const double ours1 = ThreadCpuSeconds(app.Pid()), plain1 = ThreadCpuSeconds(plain.dwProcessId);
  const double reported1 = CpuSeconds(ours), own1 = CpuSeconds(GetCurrentProcess());
  const double elapsed = Now() - t0;
  const bool ran = app.Running();

  TerminateProcess(plain.hProcess, 0);
  WaitForSingleObject(plain.hProcess, 5000);
  CloseHandle(plain.hProcess);
  CloseHandle(plain.hThread);
  CloseHandle(ours);
  if (!ran) throw std::runtime_error("Dorvane.exe ended while idle");

  PrintRow({"CPU while idle for " + std::to_string(args.idleSeconds) +
                " s (interval 600), the kernel's count",
            oursLinux1 - oursLinux0, plainLinux1 - plainLinux0, "ms", 10, false});
  char text[400];
  std::snprintf(text, sizeof text,
                "idle: baseline is a plain window with a message loop, idle beside it for the "
                "same %.1f s; CPU from /proc/PID/task/*/schedstat of Linux processes %lu and %lu "
                "(every thread Wine runs for each, the emulator's too where emulated), since "
                "their starts %.6f ms and %.6f ms",
                elapsed, oursUnix, plainUnix, oursLinux1, plainLinux1);
  Note(text);
  std::snprintf(text, sizeof text,
                "idle: Wine's own count in 10 ms ticks: GetThreadTimes %.0f ms vs %.0f ms, "
                "GetProcessTimes %.0f ms, this process's own %.0f ms",
                (ours1 - ours0) * 1000, (plain1 - plain0) * 1000, (reported1 - reported0) * 1000,
                (own1 - own0) * 1000);
  Note(text);
}

void ExitBench(const ProgramBenchArgs& args) {
  auto measure = [&](const std::string& name, const std::string& logBytes) {
    auto folder = MakeFolder(args, name, logBytes);
    e2e::App app(args.exe, *folder);
    app.Settle();
    return TimeExitAfterYes(app, OpenProcess(SYNCHRONIZE, FALSE, app.Pid()), 60000);
  };
  const std::string longLog = JoinTextList(SampleLogLines(args.logLines));
  std::vector<double> longExits, emptyExits;
  for (int i = 0; i < 3; ++i) {
    longExits.push_back(measure("exit-long", longLog));
    emptyExits.push_back(measure("exit-empty", ""));
  }
  PrintRow({"real exit (Yes to process gone), " + std::to_string(args.logLines) +
                "-line log vs empty log",
            Median(longExits) * 1000, Median(emptyExits) * 1000, "ms", 0, true});
}

void ScaleBench(const ProgramBenchArgs& args) {
  // A start, the exit (Yes to the process gone) and the memory with a long log, beside the
  // same with an empty one; a run of each, since one long start takes a minute here.
  const std::string longLog = JoinTextList(SampleLogLines(args.scaleLines));
  struct Run {
    double start = 0, exit = 0, peak = 0, pagefile = 0;
  };
  auto measure = [&](const std::string& name, const std::string& logBytes, int lines) {
    auto folder = MakeFolder(args, name, logBytes);
    Run run;
    const double t0 = Now();
    e2e::App app(args.exe, *folder, 900000);
    HWND list = LogListOf(app.Main());
    DWORD_PTR count = 0;
    while (!(SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 60000, &count) &&
             static_cast<int>(count) == lines + 1)) {
      if (Now() - t0 > 900) throw std::runtime_error("the log did not fill within 15 minutes");
      Sleep(5);
    }
    run.start = Now() - t0;
    app.Settle();
    HANDLE process =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, app.Pid());
    if (!process) throw std::runtime_error("cannot open Dorvane.exe's process");
    const auto memory = MemoryOf(process);
    run.peak = MiB(memory.PeakWorkingSetSize);
    run.pagefile = MiB(memory.PeakPagefileUsage);
    run.exit = TimeExitAfterYes(app, process, 900000);
    const auto saved = folder->Read("LogList.dat");
    if (!saved || saved->compare(0, logBytes.size(), logBytes) != 0) {
      throw std::runtime_error("the saved log lost lines");
    }
    return run;
  };
  const Run empty = measure("scale-empty", "", 0);
  const Run full = measure("scale-long", longLog, args.scaleLines);
  // And the platform's own load of the same lines, for what the long start costs anyone.
  double floorSeconds = 0;
  {
    ScenarioFolder folder(args.runs, "scale-floor");
    folder.Write("LogList.dat", longLog);
    PlatformFloor floor(args.exe);
    floorSeconds = floor.Load(folder.Path("LogList.dat"), args.scaleLines);
  }

  const std::string n = std::to_string(args.scaleLines);
  PrintRow({"start to the log shown, " + n + "-line log vs empty log", full.start * 1000,
            empty.start * 1000, "ms", 0, true});
  PrintRow({"start's extra time for a " + n + "-line log vs the floor (read it, fill a list box)",
            (full.start - empty.start) * 1000, floorSeconds * 1000, "ms", 0, true});
  PrintRow({"real exit (Yes to process gone), " + n + "-line log vs empty log", full.exit * 1000,
            empty.exit * 1000, "ms", 0, true});
  PrintRow(
      {"peak working set, " + n + "-line log vs empty log", full.peak, empty.peak, "MiB", 0, true});
  PrintRow({"peak pagefile usage, " + n + "-line log vs empty log", full.pagefile, empty.pagefile,
            "MiB", 0, true});
  // The program's copy of the same lines, built the way the start builds it, next to the file.
  const TextLines copy = TextLines::FromFileBytes(longLog);
  PrintRow({"the program's copy of " + n + " lines vs the file's size", MiB(copy.MemoryBytes()),
            MiB(longLog.size()), "MiB", 0, true});
}

}  // namespace dorvane::bench
