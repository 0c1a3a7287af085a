// A save killed at any moment: the process that writes UrlList.dat and LogList.dat is ended
// by TerminateProcess at random points of its saves, again and again. Each file must then hold
// exactly one whole generation, never nothing, a cut-off one or a mix of two: the one it had
// before the save the kill cut short, or the one that save was writing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "host_folder.h"
#include "save_fault_content.h"
#include "test_support.h"

namespace dorvane {
namespace {

using test::GenerationOf;
using test::SavedGeneration;
using test::SaveLoopState;

std::string HelperPath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of('\\') + 1) + "save_loop.exe";
}

std::string ReadShared(const std::string& path, bool* exists) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  *exists = h != INVALID_HANDLE_VALUE;
  std::string bytes;
  if (!*exists) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

TEST(SaveFault, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
  test::ScratchFolder folder;
  const char* const kFiles[] = {"UrlList.dat", "LogList.dat"};
  for (const char* name : kFiles) test::WriteBytes(folder / name, SavedGeneration(name, 0));

  std::mt19937 random(20240611u);
  std::uniform_int_distribution<int> delay(50, 700);
  unsigned next = 1;
  int interrupted = 0;
  int kills = 0;
  const ULONGLONG deadline = GetTickCount64() + 120000;
  // Bounded in count and in time, whichever comes first.
  for (; kills < 40 && GetTickCount64() < deadline; ++kills) {
    // The kill must land among the saves, not in the start: under emulation a process start
    // alone takes longer than the longest delay. The helper sets this event once its first
    // generation is on disk.
    const std::string eventName =
        "DorvaneSaveLoop." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(kills);
    HANDLE firstSave = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(firstSave, nullptr);
    HANDLE section =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SaveLoopState),
                           test::SaveLoopStateName(eventName).c_str());
    ASSERT_NE(section, nullptr);
    auto* state = static_cast<SaveLoopState*>(
        MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(SaveLoopState)));
    ASSERT_NE(state, nullptr);
    state->saving = -1;
    state->generation = 0;
    state->saved[0] = -1;
    state->saved[1] = -1;
    const std::string command = "\"" + HelperPath() + "\" \"" + folder.Path() + "\" " +
                                std::to_string(next) + " " + eventName;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = command;
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process))
        << "cannot start " << HelperPath();
    const HANDLE either[] = {firstSave, process.hProcess};
    const DWORD first = WaitForMultipleObjects(2, either, FALSE, 60000);
    CloseHandle(firstSave);
    if (first != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, 10000);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
      UnmapViewOfFile(state);
      CloseHandle(section);
      FAIL() << (first == WAIT_OBJECT_0 + 1 ? "the save loop ended before its first save"
                                            : "the save loop saved nothing in 60 s");
    }
    Sleep(static_cast<DWORD>(delay(random)));
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    ASSERT_EQ(code, STILL_ACTIVE) << "the save loop ended by itself, code " << code;
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // The loop is gone: what it last said of its saves stays still now.
    const SaveLoopState said = {
        state->saving, state->generation, {state->saved[0], state->saved[1]}};
    UnmapViewOfFile(state);
    CloseHandle(section);
    ASSERT_TRUE(said.saved[0] >= static_cast<long>(next) &&
                said.saved[1] >= static_cast<long>(next))
        << "the save loop did not say what it saved before kill " << kills;
    if (said.saving >= 0) ++interrupted;

    long newest = 0;
    long file = 0;
    for (const char* name : kFiles) {
      bool exists = false;
      const std::string bytes = ReadShared(folder / name, &exists);
      ASSERT_TRUE(exists) << name << " is gone after kill " << kills;
      const long generation = GenerationOf(name, bytes);
      ASSERT_GE(generation, 0) << name << " after kill " << kills << " begins with no generation ("
                               << bytes.size() << " bytes)";
      ASSERT_TRUE(bytes == SavedGeneration(name, static_cast<unsigned>(generation)))
          << name << " after kill " << kills << " is not generation " << generation
          << " whole: " << bytes.size() << " bytes";
      // The last one saved whole, or the one under way when the kill came.
      const bool underWay = said.saving == file && generation == said.generation;
      EXPECT_TRUE(generation == said.saved[file] || underWay)
          << name << " after kill " << kills << " holds generation " << generation
          << "; its last save was of " << said.saved[file]
          << (said.saving == file ? ", and " + std::to_string(said.generation) + " was under way"
                                  : std::string(", and none was under way"));
      newest = std::max(newest, generation);
      ++file;
    }
    // The next run starts above everything written so far, so no two runs write the same
    // generation and a file left from an earlier run cannot pass for a later one.
    next = static_cast<unsigned>(newest) + 1000;
  }
  // Kills that landed between saves would prove nothing: the loop saves without a pause, so
  // nearly every kill cuts one short.
  EXPECT_GE(interrupted, kills / 2)
      << "only " << interrupted << " of " << kills << " kills came while a save was under way";
  std::printf("%d of %d kills came while a save was under way\n", interrupted, kills);
}

// Starts the save loop on `folder` from generation `next` (with `extra` after its arguments),
// waits for its first save and kills it `delayMs` later. False, with `why`, when it could not
// be started, saved nothing or ended by itself.
bool StartSavesAndKill(const std::string& folder, unsigned next, const std::string& extra,
                       DWORD delayMs, std::string& why) {
  static int runs = 0;
  const std::string eventName = "DorvaneSaveLoopInPlace." + std::to_string(GetCurrentProcessId()) +
                                "." + std::to_string(++runs);
  HANDLE firstSave = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  if (!firstSave) {
    why = "no event";
    return false;
  }
  std::string line = "\"" + HelperPath() + "\" \"" + folder + "\" " + std::to_string(next) + " " +
                     eventName + " " + extra;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    CloseHandle(firstSave);
    why = "cannot start " + HelperPath();
    return false;
  }
  const HANDLE either[] = {firstSave, process.hProcess};
  const DWORD first = WaitForMultipleObjects(2, either, FALSE, 60000);
  CloseHandle(firstSave);
  bool ok = first == WAIT_OBJECT_0;
  if (!ok) {
    why = first == WAIT_OBJECT_0 + 1 ? "the save loop ended before its first save"
                                     : "the save loop saved nothing in 60 s";
  } else {
    Sleep(delayMs);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (code != STILL_ACTIVE) {
      why = "the save loop ended by itself, code " + std::to_string(code);
      ok = false;
    }
  }
  TerminateProcess(process.hProcess, 1);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return ok;
}

// True when `bytes` is what writing `now` in place over `before` may leave when cut off: the
// file is first made as long as both, then written from its start, then cut to the new length.
// So its first bytes are the new content's, the rest the old content's (zeros past its end),
// and it is as long as the longer of the two.
bool IsCutOffInPlaceWrite(const std::string& bytes, const std::string& now,
                          const std::string& before) {
  if (bytes.size() != std::max(now.size(), before.size())) return false;
  std::size_t k = 0;
  while (k < bytes.size() && k < now.size() && bytes[k] == now[k]) ++k;
  for (std::size_t i = k; i < bytes.size(); ++i) {
    if (bytes[i] != (i < before.size() ? before[i] : '\0')) return false;
  }
  return true;
}

// The same kills in a folder where the files may be written but nothing created, so each save
// is written in place: there, no save is atomic, and what the file layer promises is this.
// - A log that only gains lines keeps every line it had whole; what a cut-off save leaves after
//   them is the start of what it was adding, and the next save ends that line before its own.
// - A file written over (the address list) holds, at any moment, the start of the new content
//   followed by the rest of the old one, as long as the longer of the two; a save that ran to
//   its end leaves the new content whole. Old or new whole is not promised.
TEST(SaveFault, AKilledSaveInPlaceKeepsWhatWritingInPlacePromises) {
  test::ScratchFolder folder;
  std::string urls = test::LongGeneration("UrlList.dat", 0);
  std::string log = "2026/1/2 8:00:00: 启动软件\r\n2026/1/2 9:30:00: 关闭软件\r\n";
  test::WriteBytes(folder / "UrlList.dat", urls);
  test::WriteBytes(folder / "LogList.dat", log);
  std::wstring wide(folder.Path().size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, folder.Path().data(), static_cast<int>(folder.Path().size()),
                          wide.data(), static_cast<int>(wide.size()))));
  test::FolderWithoutCreation locked(wide);
  if (!locked.Active()) GTEST_SKIP() << "no folder that refuses new files can be made here";

  std::mt19937 random(20261218u);
  std::uniform_int_distribution<int> delay(50, 700);
  unsigned next = 1;
  long urlWhole = 0;
  long urlCut = 0;
  long logCut = 0;
  int kills = 0;
  // Bounded in count and in time, well within the test's time-out.
  const ULONGLONG deadline = GetTickCount64() + 60000;
  for (; kills < 30 && GetTickCount64() < deadline; ++kills) {
    std::string why;
    ASSERT_TRUE(StartSavesAndKill(folder.Path(), next, "--in-place",
                                  static_cast<DWORD>(delay(random)), why))
        << why;
    bool exists = false;
    const std::string nowUrls = ReadShared(folder / "UrlList.dat", &exists);
    ASSERT_TRUE(exists) << "UrlList.dat is gone after kill " << kills;
    const std::string nowLog = ReadShared(folder / "LogList.dat", &exists);
    ASSERT_TRUE(exists) << "LogList.dat is gone after kill " << kills;

    // The address list: the run saved next, next + 1, ...; each over the one before it, the
    // first over what the file held.
    const long named = GenerationOf("UrlList.dat", nowUrls);
    bool explained = false;
    if (named >= static_cast<long>(next) &&
        nowUrls == test::LongGeneration("UrlList.dat", static_cast<unsigned>(named))) {
      explained = true;
      ++urlWhole;
      urls = nowUrls;
    } else {
      // Its first line names the save that was cut off, or still the one before it.
      for (long g = std::max<long>(named, static_cast<long>(next)); g <= named + 1 && !explained;
           ++g) {
        const std::string before =
            g == static_cast<long>(next)
                ? urls
                : test::LongGeneration("UrlList.dat", static_cast<unsigned>(g - 1));
        explained = IsCutOffInPlaceWrite(
            nowUrls, test::LongGeneration("UrlList.dat", static_cast<unsigned>(g)), before);
      }
      if (explained) ++urlCut;
      urls = nowUrls;
    }
    ASSERT_TRUE(explained) << "UrlList.dat after kill " << kills << " is neither a generation "
                           << "nor the start of one over the one before: " << nowUrls.size()
                           << " bytes, first line names " << named;

    // The log: what it held, then the lines added generation by generation, the last perhaps
    // cut off.
    ASSERT_TRUE(nowLog.compare(0, log.size(), log) == 0)
        << "LogList.dat after kill " << kills << " lost lines it had";
    // A log left with its last line cut off gets that line ended first.
    const bool ended = log.size() >= 2 && log.compare(log.size() - 2, 2, "\r\n") == 0;
    bool followed = false;
    for (const char* end : {"", "\r\n"}) {
      if (followed || (ended && *end)) continue;
      std::string added = end;
      for (unsigned g = next; added.size() < nowLog.size() - log.size(); ++g) {
        added += test::AddedLines(g);
      }
      if (nowLog.compare(log.size(), std::string::npos, added, 0, nowLog.size() - log.size()) ==
          0) {
        followed = true;
        if (added.size() != nowLog.size() - log.size()) ++logCut;
      }
    }
    ASSERT_TRUE(followed) << "LogList.dat after kill " << kills
                          << " holds other than the lines added to it";
    log = nowLog;
    next = static_cast<unsigned>(std::max<long>(named, static_cast<long>(next))) + 1000;
  }
  locked.Lift();
  std::printf(
      "in place: %d kills; the address list whole %ld times, cut off %ld; the log cut off "
      "in a line %ld times\n",
      kills, urlWhole, urlCut, logCut);
  // Kills that all landed outside the saves would prove nothing.
  EXPECT_GE(urlWhole + urlCut, kills / 2);
}

}  // namespace
}  // namespace dorvane
