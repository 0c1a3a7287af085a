// The benchmarks that run the program's own code inside this process: the check pass through
// dorvane::Monitor with the real connection test, and the log's exit save and export through the
// real list box and the real file access.
#include "in_process.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bench_util.h"
#include "listbox.h"
#include "monitor.h"
#include "shown_list.h"
#include "cursor.h"
#include "encodings.h"
#include "fakes.h"
#include "files.h"
#include "probe.h"
#include "profile.h"
#include "regional.h"
#include "text.h"
#include "text_list_file.h"

namespace dorvane::bench {

namespace {

// A hidden top-level window holding list boxes made exactly as the main window makes them.
class ListHost {
 public:
  // A shown host makes its lists paint, and move their scroll bars, as the main window's do.
  explicit ListHost(bool shown) {
    hwnd_ = CreateWindowExA(WS_EX_NOACTIVATE, "STATIC", "bench", WS_POPUP, 0, 0, 400, 300, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!hwnd_) throw std::runtime_error("cannot create the list host window");
    if (shown) {
      ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
      UpdateWindow(hwnd_);
    }
  }
  ~ListHost() { DestroyWindow(hwnd_); }
  ListHost(const ListHost&) = delete;
  ListHost& operator=(const ListHost&) = delete;

  void Make(ListBox& list, int id) {
    CreateArgs args;
    args.parent = hwnd_;
    args.id = id;
    args.width = 297;
    args.height = 161;
    list.Create(args, 12);
  }

 private:
  HWND hwnd_ = nullptr;
};

// Everything a Monitor needs, with the real probe, cursor, clock and file access; the seams the
// check pass and the save touch only in passing are the tests' stand-ins, which neither wait
// nor draw. Every save dialog is answered with `prompts.savePath`.
struct Rig {
  ListHost host;
  ListBox addresses, statuses, log;
  testing::Journal journal;
  testing::FakeBanner banner;
  Win32Probe probe;
  testing::FakeTimer timer{journal};
  Win32Clock clock;
  testing::FakePrompts prompts{journal};
  Win32Profile profile;
  Win32FileSystem files;
  testing::FakeTextField field;
  testing::FakeIntervalField interval;
  testing::FakeWindow window{journal};
  Monitor monitor;

  explicit Rig(const std::string& directory, bool shown = false)
      : host(shown),
        monitor(MonitorParts{addresses, statuses, log, banner, probe, ScreenCursorInstance(), timer,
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

  Rig rig(directory, true);
  std::vector<std::string> urls;
  for (unsigned short port : ports) urls.push_back(LoopbackUrl(port));
  // The probes alone are the system's blocking call made right here, as the pass made it before
  // its probe waited on a worker thread: the hand-off between the threads is then part of the
  // pass's own work.
  std::vector<std::wstring> wideUrls;
  for (const auto& url : urls) wideUrls.push_back(Wide(url));
  rig.monitor.Assign(Monitor::List::Addresses, TextLines::FromEntries(urls));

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
  const TextLines& column = rig.monitor.Lines(Monitor::List::Statuses);
  int reachableRows = 0;
  for (std::size_t i = 0; i < column.Count(); ++i) reachableRows += column.At(i) == "地址通路";
  if (column.Count() != 100 || rig.statuses.Count() != 100 || reachableRows != 50) {
    throw std::runtime_error("the check pass gave " + std::to_string(reachableRows) + " of " +
                             std::to_string(column.Count()) + " rows reachable");
  }

  // Every round measures each part once, one after another, so the load of the moment falls
  // on all of them alike: the pass, the probes alone, the plain connects, and the rest of a
  // pass without the probes (the busy cursor on and off, the status column worked out and handed
  // to its list).
  std::vector<double> ours, plain, probesOnly, cursorOnly, listsOnly, listsFlipped, scrollBar,
      rowByRow, reads, paints, ownWork, viaWorker;
  // The status column as the program's own code takes it, over the same list box the pass
  // left: the rows as the pass leaves them (every other address open), or with every status
  // the other way round, as a pass on a flapping network finds them.
  ShownList statusColumn(rig.statuses);
  statusColumn.Assign(TextLines(column));
  auto rows = [&](bool flipped) {
    TextLines next;
    for (int i = 0; i < 100; ++i)
      next.Append((i % 2 == 0) != flipped ? "地址通路" : "地址连接断开！");
    return next;
  };
  // What the pass does with them: the changed rows worked out and handed to the list.
  auto passRefill = [&](bool flipped) { statusColumn.Refill(rows(flipped)); };
  // As the column was once refilled: emptied, then row by row.
  auto refill = [&](bool flipped) {
    statusColumn.Clear();
    const TextLines next = rows(flipped);
    for (std::size_t i = 0; i < next.Count(); ++i) statusColumn.Append(next.At(i));
  };
  for (int r = 0; r < rounds; ++r) {
    // Whichever of the two runs first in a round measures about 20 ms slower, the pass or the
    // probes alone alike, so they take turns at going first.
    auto probes = [&] {
      const double t0 = Now();
      for (const auto& url : wideUrls) SystemConnectionCheck(url.c_str());
      probesOnly.push_back(Now() - t0);
    };
    if (r % 2 == 0) {
      ours.push_back(ourPass());
      probes();
    } else {
      probes();
      ours.push_back(ourPass());
    }
    plain.push_back(plainPass());
    // The same probes through the probe's worker and its wait, without the rest of the pass.
    double t0 = Now();
    for (const auto& url : urls) rig.probe.Check(url);
    viaWorker.push_back(Now() - t0);
    t0 = Now();
    ScreenCursorInstance().Set(ScreenCursor::State::Busy);
    ScreenCursorInstance().Set(ScreenCursor::State::Idle);
    cursorOnly.push_back(Now() - t0);
    // The status column as the pass refills it: with the statuses as they were (what the pass
    // above did), and with every one of them changed and back again.
    t0 = Now();
    passRefill(false);
    listsOnly.push_back(Now() - t0);
    t0 = Now();
    passRefill(true);
    passRefill(false);
    listsFlipped.push_back((Now() - t0) / 2);
    // The paint a changed column leaves behind, which the message loop does after the pass.
    t0 = Now();
    UpdateWindow(rig.statuses.Handle());
    paints.push_back(Now() - t0);
    // What turning a list box's redraw back on costs at the least: its scroll bar set to what
    // it already shows, and repainted.
    SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(rig.statuses.Handle(), SB_VERT, &bar);
    t0 = Now();
    SetScrollInfo(rig.statuses.Handle(), SB_VERT, &bar, TRUE);
    scrollBar.push_back(Now() - t0);
    // And as the column was once refilled, row by row with the list painting itself at each.
    t0 = Now();
    refill(false);
    rowByRow.push_back(Now() - t0);
    UpdateWindow(rig.statuses.Handle());
    t0 = Now();
    std::size_t bytes = 0;
    const TextLines& addresses = rig.monitor.Lines(Monitor::List::Addresses);
    for (std::size_t i = 0; i < addresses.Count(); ++i)
      bytes += std::string(addresses.At(i)).size();
    reads.push_back(Now() - t0);
    if (bytes == 0) throw std::runtime_error("no addresses read");
    ownWork.push_back(ours.back() - probesOnly.back());
  }
  // Paired, as the start's row is: the probes plus the median of each round's pass minus the
  // probes beside it. Under load the medians of the two series drift apart by more than our
  // whole part (1.09x from them in a run whose paired figure was 1.04x).
  PrintRow({"check pass, 100 loopback addresses (50 open, 50 closed) vs the probes alone, paired",
            (Median(probesOnly) + Median(ownWork)) * 1000, Median(probesOnly) * 1000, "ms", 1.05,
            true});
  PrintRow({"check pass, 100 loopback addresses vs 100 plain connects", Median(ours) * 1000,
            Median(plain) * 1000, "ms", 0, true});
  const auto [least, most] = std::minmax_element(ownWork.begin(), ownWork.end());
  char text[300];
  std::snprintf(text, sizeof text,
                "check pass: %d rounds, each part once a round; our own work (the pass minus the "
                "probes beside it) median %.2f ms, %.2f to %.2f ms; the probes alone %.1f ms",
                rounds, Median(ownWork) * 1000, *least * 1000, *most * 1000,
                Median(probesOnly) * 1000);
  Note(text);
  std::snprintf(
      text, sizeof text,
      "check pass: of our own work, busy cursor on and off %.2f ms, status column "
      "worked out and its changed rows handed to the list %.2f ms, the 100 addresses read %.2f ms, "
      "the rest (status rules, banner, timer) %.2f ms",
      Median(cursorOnly) * 1000, Median(listsOnly) * 1000, Median(reads) * 1000,
      (Median(ownWork) - Median(cursorOnly) - Median(listsOnly) - Median(reads)) * 1000);
  Note(text);
  std::snprintf(text, sizeof text,
                "check pass: of our own work, the hand-off of each probe to the worker thread "
                "and back (the probes through the worker minus the same probes on the window's "
                "thread) %.2f ms a pass, %.1f us a probe",
                (Median(viaWorker) - Median(probesOnly)) * 1000,
                (Median(viaWorker) - Median(probesOnly)) * 1e6 / 100);
  Note(text);
  std::snprintf(text, sizeof text,
                "check pass: with every status changed (a flapping network) the column's refill "
                "takes %.2f ms, of which the list box's scroll bar, repainted once as its redraw "
                "comes back on, %.2f ms; our own work would then be %.2f ms, %.2fx the probes",
                Median(listsFlipped) * 1000, Median(scrollBar) * 1000,
                (Median(ownWork) - Median(listsOnly) + Median(listsFlipped)) * 1000,
                (Median(probesOnly) + Median(ownWork) - Median(listsOnly) + Median(listsFlipped)) /
                    Median(probesOnly));
  Note(text);
  std::snprintf(text, sizeof text,
                "check pass: after a pass that changed the column, its one paint %.2f ms (in the "
                "message loop, outside the pass); refilled row by row, painting at each row, "
                "the column took %.2f ms instead of %.2f ms",
                Median(paints) * 1000, Median(rowByRow) * 1000, Median(listsFlipped) * 1000);
  Note(text);
}

// Renames the open file to `to` (a full path), as the save does, through its handle.
bool MoveThrough(HANDLE file, const std::wstring& to, bool replace) {
  const std::wstring name = L"\\??\\" + to;  // the kernel's form of the full path
  std::vector<char> info(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t), '\0');
  auto* renameInfo = reinterpret_cast<FILE_RENAME_INFO*>(info.data());
  renameInfo->ReplaceIfExists = replace ? TRUE : FALSE;
  renameInfo->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info.data() + offsetof(FILE_RENAME_INFO, FileName), name.data(),
              name.size() * sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, renameInfo,
                                    static_cast<DWORD>(info.size())) != FALSE;
}

// Where a save's time goes: the system calls the save makes, one step at a time, on the same
// file and bytes, medians over the rounds; the plain write's own steps beside them.
void SaveParts(const std::string& path, const std::string& bytes, int rounds) {
  const std::wstring target = WideFromUtf8(path);
  const std::wstring folder = target.substr(0, target.find_last_of(L'\\') + 1);
  const std::wstring name = target.substr(folder.size());
  const std::wstring temp = folder + L"~Dorvane-BE0C0000-part-" + name;
  const std::wstring whole = folder + L"~Dorvane-BE0C0000-whole-" + name;
  std::vector<double> look, create, write, flush, mark, hand, rename, scan, plainOpen, plainWrite,
      plainFlush;
  auto lap = [](double& t0) {
    const double t = Now();
    const double took = t - t0;
    t0 = t;
    return took;
  };
  for (int r = 0; r < rounds; ++r) {
    double t0 = Now();
    HANDLE existing = CreateFileW(target.c_str(), GENERIC_WRITE | READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    char descriptor[1024];
    DWORD needed = 0;
    GetKernelObjectSecurity(existing, DACL_SECURITY_INFORMATION, descriptor, sizeof descriptor,
                            &needed);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data);
    CloseHandle(existing);
    look.push_back(lap(t0));
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create the temporary file");
    create.push_back(lap(t0));
    DWORD wrote = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    write.push_back(lap(t0));
    FlushFileBuffers(file);
    flush.push_back(lap(t0));
    MoveThrough(file, whole, false);
    mark.push_back(lap(t0));
    FILE_BASIC_INFO basic{};
    basic.CreationTime.LowPart = data.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(data.ftCreationTime.dwHighDateTime);
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor);
    hand.push_back(lap(t0));
    if (!MoveThrough(file, target, true)) {
      CloseHandle(file);
      DeleteFileW(whole.c_str());
      throw std::runtime_error("cannot rename the temporary file");
    }
    CloseHandle(file);
    rename.push_back(lap(t0));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((folder + L"~Dorvane-*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    scan.push_back(lap(t0));

    HANDLE plain = CreateFileW((folder + L"Plain.dat").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    plainOpen.push_back(lap(t0));
    WriteFile(plain, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    plainWrite.push_back(lap(t0));
    FlushFileBuffers(plain);
    CloseHandle(plain);
    plainFlush.push_back(lap(t0));
  }
  char text[512];
  std::snprintf(text, sizeof text,
                "exit save, where the time goes (the save's calls one at a time, medians): the "
                "replaced file opened for writing and its access list read %.2f ms, temporary "
                "file made %.2f ms, bytes written %.2f ms, flush %.2f ms, marked whole %.2f ms, "
                "properties handed on %.2f ms, renamed over the target %.2f ms, left "
                "temporaries looked for %.2f ms",
                Median(look) * 1000, Median(create) * 1000, Median(write) * 1000,
                Median(flush) * 1000, Median(mark) * 1000, Median(hand) * 1000,
                Median(rename) * 1000, Median(scan) * 1000);
  Note(text);
  std::snprintf(text, sizeof text,
                "plain write, the same way: created %.2f ms, bytes written %.2f ms, flush and "
                "close %.2f ms",
                Median(plainOpen) * 1000, Median(plainWrite) * 1000, Median(plainFlush) * 1000);
  Note(text);
}

void SaveBench(const std::string& directory, int lines, int rounds) {
  Rig rig(directory);
  const std::string path = rig.monitor.LogFilePath();
  const std::string exportPath = directory + "Export.txt";
  const std::string plainPath = directory + "Plain.dat";
  rig.prompts.savePath = exportPath;
  // The program as it runs: its start read LogList.dat whole and added its start line, so the
  // exit and the export write the log as it stands.
  rig.files.WriteAll(path, JoinTextList(SampleLogLines(lines)));
  rig.monitor.StartSequence();
  // The same bytes, made beforehand: the baseline is the disk's share alone.
  const std::string bytes(rig.monitor.Lines(Monitor::List::Log).FileBytes());

  auto timed = [](auto&& body) {
    const double t0 = Now();
    body();
    return Now() - t0;
  };
  // What the exit does with the log (temporary file, flush, rename), and the export command.
  auto exitSave = [&] { SaveTextList(rig.monitor.Lines(Monitor::List::Log), rig.files, path); };
  auto exportLog = [&] { rig.monitor.ExportLog(); };
  auto plainSave = [&] { PlainWrite(plainPath, bytes); };
  exitSave();
  exportLog();
  plainSave();
  if (rig.files.ReadAll(path) != bytes || rig.files.ReadAll(exportPath) != bytes) {
    throw std::runtime_error("the saved log differs from the list's lines");
  }

  std::vector<double> saves, exports, plain;
  for (int r = 0; r < rounds; ++r) {
    saves.push_back(timed(exitSave));
    plain.push_back(timed(plainSave));
    exports.push_back(timed(exportLog));
  }
  // Each save against the plain write beside it, as the check pass's rounds: a flush's cost
  // moves with the disk from one moment to the next, and the exit save and the export, which
  // run the same code, came out at 1.64x and 1.36x as medians of their own in one run.
  auto paired = [&](const std::vector<double>& ours) {
    std::vector<double> extra;
    for (std::size_t r = 0; r < ours.size(); ++r) extra.push_back(ours[r] - plain[r]);
    return Median(plain) + Median(extra);
  };
  const std::string n = std::to_string(lines);
  PrintRow({"exit save of " + n + " log lines vs a plain write and flush, paired",
            paired(saves) * 1000, Median(plain) * 1000, "ms", 1.5, true});
  PrintRow({"export of " + n + " log lines vs a plain write and flush, paired",
            paired(exports) * 1000, Median(plain) * 1000, "ms", 1.5, true});
  char text[320];
  std::snprintf(
      text, sizeof text,
      "exit save and export: %d rounds, each beside the plain write; medians of their "
      "own %.2f ms and %.2f ms vs %.2f ms; %.2f MiB written each; the list's copy "
      "holds %.2f MiB for its %s lines",
      rounds, Median(saves) * 1000, Median(exports) * 1000, Median(plain) * 1000,
      static_cast<double>(bytes.size()) / (1 << 20),
      static_cast<double>(rig.monitor.Lines(Monitor::List::Log).MemoryBytes()) / (1 << 20),
      n.c_str());
  Note(text);
  SaveParts(path, bytes, rounds);
}

}  // namespace dorvane::bench
