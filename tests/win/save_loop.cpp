// Saves UrlList.dat and LogList.dat in the given folder through the program's own file layer,
// one new generation after the other, until it is killed. The fault test kills it at random
// moments and then looks at what is left on disk.
// Usage: save_loop FOLDER FIRST_GENERATION [EVENT [--in-place]]   (EVENT is set once the first
// generation of both files is saved; where the caller made a section named
// SaveLoopStateName(EVENT), the loop keeps a SaveLoopState there; with --in-place, for a folder
// where the saves are written in place, UrlList.dat gets generations of several MiB and
// LogList.dat is saved as the program saves its log, each generation's lines added after the
// file's own)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "save_fault_content.h"
#include "files.h"

int main(int argc, char** argv) {
  const bool inPlace = argc == 5 && std::string(argv[4]) == "--in-place";
  if (argc != 3 && argc != 4 && !inPlace) {
    std::fprintf(stderr, "usage: save_loop FOLDER FIRST_GENERATION [EVENT [--in-place]]\n");
    return 2;
  }
  const std::string folder = argv[1];
  HANDLE firstSaved = argc >= 4 ? OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]) : nullptr;
  HANDLE section = argc >= 4 ? OpenFileMappingA(FILE_MAP_WRITE, FALSE,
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
      const std::string path = folder + "\\" + name;
      if (inPlace && std::string(name) == "LogList.dat") {
        files.WriteAfterTextList(path, path, dorvane::test::AddedLines(generation));
      } else if (inPlace) {
        files.WriteAll(path, dorvane::test::LongGeneration(name, generation));
      } else {
        files.WriteAll(path, dorvane::test::SavedGeneration(name, generation));
      }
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
