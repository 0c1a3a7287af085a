// Where the program's libraries come from. A library named without its folder is looked for in
// the program's folder first, and a file of that name there (the program unpacked into a shared
// Downloads folder) would be loaded and run as the user. Each case copies library_loads, which
// makes one of the program's loads, into a fresh folder beside a stand-in library that leaves a
// file when it is loaded, under the name the load asks for.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace dorvane {
namespace {

std::string Beside(const char* name) {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of('\\') + 1) + name;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs library_loads with `arguments` in `folder` and returns its exit code, or ~0u when it did
// not end in time.
DWORD RunLibraryLoads(const std::string& folder, const std::string& arguments) {
  std::string line = "\"" + folder + "\\library_loads.exe\" " + arguments;
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &start, &process)) {
    ADD_FAILURE() << "library_loads did not start: " << GetLastError();
    return ~0u;
  }
  CloseHandle(process.hThread);
  // Its exit is the sign; the limit is far above an emulated start of a few seconds.
  DWORD code = ~0u;
  if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hProcess);
  return code;
}

TEST(SystemLibraries, AFileOfTheirNameInTheProgramsFolderIsNotLoaded) {
  enum Exit : DWORD { kFromSystemFolder = 0, kFromElsewhere = 1, kNotLoaded = 2 };
  // A name no library of Windows or of Wine has: the file beside the program is the only one a
  // load can find, and after the start no load by name alone may find it.
  const char* const kNoSystemName = "dorvane_stand_in.dll";
  static const struct {
    const char* name;
    const char* arguments;
    const char* standIn;
    DWORD exit;
    bool standInLoaded;
  } cases[] = {
      {"the monitor's dpi", "monitor-dpi", "shcore.dll", kFromSystemFolder, false},
      {"the taskbar's preview", "taskbar-preview", "dwmapi.dll", kFromSystemFolder, false},
      {"any load by name alone after the start", "start by-name dorvane_stand_in.dll",
       kNoSystemName, kNotLoaded, false},
      // The stand-in does leave its file when loaded, so its absence above says something.
      {"a load by name alone without the start takes the stand-in", "by-name dorvane_stand_in.dll",
       kNoSystemName, kFromElsewhere, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder folder;
    ASSERT_TRUE(CopyFileA(Beside("library_loads.exe").c_str(),
                          (folder / "library_loads.exe").c_str(), TRUE));
    ASSERT_TRUE(
        CopyFileA(Beside("stand_in_library.dll").c_str(), (folder / c.standIn).c_str(), TRUE));
    EXPECT_EQ(RunLibraryLoads(folder.Path(), c.arguments), c.exit);
    EXPECT_EQ(Exists(folder / (std::string(c.standIn) + ".loaded")), c.standInLoaded);
  }
}

}  // namespace
}  // namespace dorvane
