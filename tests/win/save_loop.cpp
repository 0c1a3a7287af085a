// Saves UrlList.dat and LogList.dat in the given folder through the program's own file layer,
// one new generation after the other, until it is killed. The fault test kills it at random
// moments and then looks at what is left on disk.
// Usage: save_loop FOLDER FIRST_GENERATION [EVENT]   (EVENT is set once the first generation of
// both files is saved; where the caller made a section named SaveLoopStateName(EVENT), the
// loop keeps a SaveLoopState there)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "save_fault_content.h"
#include "files.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: save_loop FOLDER FIRST_GENERATION [EVENT]\n");
    return 2;
  }
  const std::string folder = argv[1];
  HANDLE firstSaved = argc == 4 ? OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]) : nullptr;
  HANDLE section = argc == 4 ? OpenFileMappingA(FILE_MAP_WRITE, FALSE,
                                                dorvane::test::SaveLoopStateName(argv[3]).c_str())
                             : nullptr;
  auto* state = section ? static_cast<dorvane::test::SaveLoopState*>(
                              MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0))
                        : nullptr;
  dorvane::Win32FileSystem files;
  for (unsigned generation = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));;
       ++generation) {
    long file = 0;
    for (const char* name : {"UrlList.dat", "LogList.dat"}) {
      // The generation first: a kill between the two stores finds no save under way.
      if (state) {
        state->generation = static_cast<long>(generation);
        state->saving = file;
      }
      files.WriteAll(folder + "\\" + name, dorvane::test::SavedGeneration(name, generation));
      if (state) {
        state->saved[file] = static_cast<long>(generation);
        state->saving = -1;
      }
      ++file;
    }
    if (firstSaved) {
      SetEvent(firstSaved);
      CloseHandle(firstSaved);
      firstSaved = nullptr;
    }
  }
}
