// The benchmarks that run the program's own code inside this process: the check pass through
// dorvane::Monitor with the real connection test, and the log save through the real list box
// and the real file access.
#include "in_process.h"

#include <cstdio>
#include <stdexcept>

#include "bench_util.h"
#include "listbox.h"
#include "monitor.h"
#include "system.h"
#include "text_list_file.h"

namespace dorvane::bench {

namespace {

// Seams the check pass and the save touch only in passing: nothing here waits or draws.
class QuietBanner : public Banner {
 public:
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }
  void SetColour(BannerColour) override {}

 private:
  std::string text_;
};

class IdleTimer : public Timer {
 public:
  void SetEnabled(bool) override {}
  void SetInterval(unsigned milliseconds) override { interval_ = milliseconds; }
  unsigned Interval() const override { return interval_; }

 private:
  unsigned interval_ = 600000;
};

class NoPrompts : public Prompts {
 public:
  Answer Confirm(const std::string&, const std::string&) override { return Answer::Yes; }
  void Warn(const std::string&) override {}
  bool RunSaveDialog(SaveDialogState&) override { return false; }
};

class PlainField : public TextField {
 public:
  std::string Text() const override { return {}; }
  void SetText(const std::string&) override {}
};

class PlainInterval : public IntervalField {
 public:
  int Value() const override { return 600; }
  void SetValue(int) override {}
};

class NoWindow : public WindowHooks {
 public:
  void RaiseActivation() override {}
  void ShowLogPage() override {}
  void SetApplyEnabled(bool) override {}
  void RemoveTrayIcon() override {}
  void RestoreTrayIcon() override {}
};

// A hidden top-level window holding list boxes made exactly as the main window makes them.
class ListHost {
 public:
  ListHost() {
    hwnd_ = CreateWindowExA(0, "STATIC", "bench", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    if (!hwnd_) throw std::runtime_error("cannot create the list host window");
  }
  ~ListHost() { DestroyWindow(hwnd_); }
  ListHost(const ListHost&) = delete;
  ListHost& operator=(const ListHost&) = delete;

  void Make(win::ListBox& list, int id) {
    win::CreateArgs args;
    args.parent = hwnd_;
    args.id = id;
    args.width = 297;
    args.height = 161;
    list.Create(args, 12);
  }

 private:
  HWND hwnd_ = nullptr;
};

// Everything a Monitor needs, with the real probe, cursor, clock and file access.
struct Rig {
  ListHost host;
  win::ListBox addresses, statuses, log;
  QuietBanner banner;
  Win32Probe probe;
  IdleTimer timer;
  Win32Clock clock;
  NoPrompts prompts;
  Win32Profile profile;
  Win32FileSystem files;
  PlainField field;
  PlainInterval interval;
  NoWindow window;
  Monitor monitor;

  explicit Rig(const std::string& directory)
      : monitor(MonitorParts{addresses, statuses, log, banner, probe, ScreenCursorInstance(), timer,
                             clock, prompts, profile, files, field, interval, window, directory}) {
    host.Make(addresses, 104);
    host.Make(statuses, 105);
    host.Make(log, 118);
  }
};

// One blocking connect and close per address, as a program with no check code of its own
// would do it.
bool PlainConnect(unsigned short port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  closesocket(s);
  return ok;
}

}  // namespace

void CheckPassBench(const std::string& directory, int rounds) {
  LoopbackListeners open(50);
  const std::vector<unsigned short> closed = ClosedLoopbackPorts(50);
  std::vector<unsigned short> ports;
  // Open and closed alternate, so neither kind runs as one warm batch.
  for (int i = 0; i < 50; ++i) {
    ports.push_back(open.Ports()[static_cast<size_t>(i)]);
    ports.push_back(closed[static_cast<size_t>(i)]);
  }

  Rig rig(directory);
  std::vector<std::string> urls;
  for (unsigned short port : ports) urls.push_back(LoopbackUrl(port));
  rig.addresses.Assign(TextLines::FromEntries(urls));

  auto ourPass = [&] {
    const double t0 = Now();
    rig.monitor.RunCheck();
    return Now() - t0;
  };
  auto plainPass = [&] {
    const double t0 = Now();
    int answered = 0;
    for (unsigned short port : ports) answered += PlainConnect(port) ? 1 : 0;
    const double t = Now() - t0;
    if (answered != 50) throw std::runtime_error("plain connects: " + std::to_string(answered));
    return t;
  };
  // The first of each loads and warms what it uses (WinINet, Winsock, the resolver).
  ourPass();
  plainPass();
  int reachableRows = 0;
  for (int i = 0; i < rig.statuses.Count(); ++i) reachableRows += rig.statuses.Get(i) == "地址通路";
  if (rig.statuses.Count() != 100 || reachableRows != 50) {
    throw std::runtime_error("the check pass gave " + std::to_string(reachableRows) + " of " +
                             std::to_string(rig.statuses.Count()) + " rows reachable");
  }

  std::vector<double> ours, plain;
  for (int r = 0; r < rounds; ++r) {
    ours.push_back(ourPass());
    plain.push_back(plainPass());
  }

  // Where a pass's time goes: the probes alone, without the lists and the cursor.
  std::vector<double> probesOnly;
  for (int r = 0; r < rounds; ++r) {
    const double t0 = Now();
    for (const auto& url : urls) rig.probe.Check(url);
    probesOnly.push_back(Now() - t0);
  }

  // And the rest of a pass without the probes: the busy cursor on and off, the status column
  // emptied and refilled.
  std::vector<double> cursorOnly, listsOnly;
  for (int r = 0; r < rounds; ++r) {
    double t0 = Now();
    ScreenCursorInstance().Set(crSQLWait);
    ScreenCursorInstance().Set(crDefault);
    cursorOnly.push_back(Now() - t0);
    t0 = Now();
    rig.statuses.Clear();
    for (int i = 0; i < 100; ++i) rig.statuses.Append(i % 2 ? "地址连接断开！" : "地址通路");
    listsOnly.push_back(Now() - t0);
  }
  // The same refill sent straight to the list's own procedure, as Assign and Get do.
  std::vector<double> listsDirect;
  for (int r = 0; r < rounds; ++r) {
    HWND list = rig.statuses.Handle();
    const auto proc = reinterpret_cast<WNDPROC>(GetClassLongPtrA(list, GCLP_WNDPROC));
    const double t0 = Now();
    CallWindowProcA(proc, list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 100; ++i) {
      const char* row = i % 2 ? "地址连接断开！" : "地址通路";
      CallWindowProcA(proc, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    listsDirect.push_back(Now() - t0);
  }

  PrintRow({"check pass, 100 loopback addresses (50 open, 50 closed)", Median(ours) * 1000,
            Median(plain) * 1000, "ms", 1.2, true});
  char text[200];
  std::snprintf(text, sizeof text,
                "check pass: median of %d; the 100 InternetCheckConnectionA calls alone %.1f ms, "
                "lists, cursor and status rules %.1f ms",
                rounds, Median(probesOnly) * 1000, (Median(ours) - Median(probesOnly)) * 1000);
  Note(text);
  std::snprintf(text, sizeof text,
                "check pass: busy cursor on and off %.1f ms, status column emptied and refilled "
                "%.1f ms (%.1f ms past the subclass chain)",
                Median(cursorOnly) * 1000, Median(listsOnly) * 1000, Median(listsDirect) * 1000);
  Note(text);
}

void SaveBench(const std::string& directory, int lines, int rounds) {
  Rig rig(directory);
  rig.log.Assign(TextLines::FromEntries(SampleLogLines(lines)));
  const std::string path = rig.monitor.LogFilePath();
  const std::string plainPath = directory + "Plain.dat";

  auto ourSave = [&] {
    const double t0 = Now();
    SaveTextList(rig.log, rig.files, path);
    return Now() - t0;
  };
  auto plainSave = [&] {
    // The same bytes, made beforehand: the baseline is the disk's share alone.
    const std::string bytes = JoinTextList(ListEntries(rig.log));
    const double t0 = Now();
    PlainWrite(plainPath, bytes);
    return Now() - t0;
  };
  ourSave();
  plainSave();

  std::vector<double> ours, plain, reading, joining, writing;
  for (int r = 0; r < rounds; ++r) {
    ours.push_back(ourSave());
    plain.push_back(plainSave());
    // The save's phases one by one: reading the list box, making the bytes, the file.
    double t0 = Now();
    const auto entries = ListEntries(rig.log);
    reading.push_back(Now() - t0);
    t0 = Now();
    const std::string bytes = JoinTextList(entries);
    joining.push_back(Now() - t0);
    t0 = Now();
    rig.files.WriteAll(path, bytes);
    writing.push_back(Now() - t0);
  }

  // Reading the list another way, to tell the list box's own cost from the road to it: the
  // list's class procedure called directly (no subclass chain), in ANSI and in UTF-16.
  auto readDirect = [&](bool wide) {
    HWND list = rig.log.Handle();
    const auto procA = reinterpret_cast<WNDPROC>(GetClassLongPtrA(list, GCLP_WNDPROC));
    const auto procW = reinterpret_cast<WNDPROC>(GetClassLongPtrW(list, GCLP_WNDPROC));
    const double t0 = Now();
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    std::string a;
    std::wstring w;
    for (int i = 0; i < count; ++i) {
      const auto index = static_cast<WPARAM>(i);
      if (wide) {
        w.resize(static_cast<size_t>(CallWindowProcW(procW, list, LB_GETTEXTLEN, index, 0)) + 1);
        CallWindowProcW(procW, list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(w.data()));
      } else {
        a.resize(static_cast<size_t>(CallWindowProcA(procA, list, LB_GETTEXTLEN, index, 0)) + 1);
        CallWindowProcA(procA, list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(a.data()));
      }
    }
    return Now() - t0;
  };
  const double directA = readDirect(false), directW = readDirect(true);

  // The start's load of the same file, phase by phase, to see where a long log's start goes.
  {
    const double t0 = Now();
    const std::string bytes = rig.files.ReadAll(path);
    const double t1 = Now();
    const auto entries = SplitTextList(bytes);
    const double t2 = Now();
    rig.log.Assign(TextLines::FromEntries(entries));
    const double t3 = Now();
    char text[240];
    std::snprintf(text, sizeof text,
                  "start's load of the same file: reading %.1f ms, splitting %.1f ms, filling the "
                  "list box %.1f ms",
                  (t1 - t0) * 1000, (t2 - t1) * 1000, (t3 - t2) * 1000);
    Note(text);
  }

  PrintRow({"exit save of " + std::to_string(lines) + " log lines", Median(ours) * 1000,
            Median(plain) * 1000, "ms", 1.5, true});
  char text[240];
  std::snprintf(text, sizeof text,
                "exit save: median of %d; reading the list box %.1f ms, joining %.1f ms, "
                "writing the file (temporary, flush, rename) %.1f ms",
                rounds, Median(reading) * 1000, Median(joining) * 1000, Median(writing) * 1000);
  Note(text);
  std::snprintf(text, sizeof text,
                "exit save: the same lines read past the subclass chain, straight from the list's "
                "own procedure: %.1f ms in ANSI, %.1f ms in UTF-16",
                directA * 1000, directW * 1000);
  Note(text);
}

}  // namespace dorvane::bench
