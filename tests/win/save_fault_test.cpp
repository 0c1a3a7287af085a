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

}  // namespace
}  // namespace dorvane
