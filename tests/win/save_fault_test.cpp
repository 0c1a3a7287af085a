// A save killed at any moment: the process that writes UrlList.dat and LogList.dat is ended
// by TerminateProcess at random points of its saves, again and again. Each file must then hold
// exactly one whole generation, never nothing, a cut-off one or a mix of two.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "save_fault_content.h"
#include "test_support.h"

namespace dorvane {
namespace {

using test::GenerationOf;
using test::SavedGeneration;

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
  std::set<long> seen;
  unsigned next = 1;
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

    long newest = 0;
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
      seen.insert(generation);
      newest = std::max(newest, generation);
    }
    // The next run starts above everything written so far, so no two runs write the same
    // generation and a file left from an earlier run cannot pass for a later one.
    next = static_cast<unsigned>(newest) + 1000;
  }
  // Kills that all landed before the first save would prove nothing.
  EXPECT_GE(seen.size(), static_cast<size_t>(kills / 2)) << "too few saves were interrupted";
}

}  // namespace
}  // namespace dorvane
