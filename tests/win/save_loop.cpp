// Saves UrlList.dat and LogList.dat in the given folder through the program's own file layer,
// one new generation after the other, until it is killed. The fault test kills it at random
// moments and then looks at what is left on disk.
// Usage: save_loop FOLDER FIRST_GENERATION [EVENT [--append-log]]   (EVENT is set once the first
// generation of both files is saved; with --append-log, LogList.dat is saved as the program saves
// its log, each generation's lines added after the file's own)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "save_fault_content.h"
#include "files.h"

int main(int argc, char** argv) {
  const bool appendLog = argc == 5 && std::string(argv[4]) == "--append-log";
  if (argc != 3 && argc != 4 && !appendLog) {
    std::fprintf(stderr, "usage: save_loop FOLDER FIRST_GENERATION [EVENT [--append-log]]\n");
    return 2;
  }
  const std::string folder = argv[1];
  HANDLE firstSaved = argc >= 4 ? OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]) : nullptr;
  dorvane::Win32FileSystem files;
  for (unsigned generation = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));;
       ++generation) {
    for (const char* name : {"UrlList.dat", "LogList.dat"}) {
      const std::string path = folder + "\\" + name;
      if (appendLog && std::string(name) == "LogList.dat") {
        files.WriteAfterTextList(path, path, dorvane::test::AddedLines(generation));
      } else {
        files.WriteAll(path, dorvane::test::SavedGeneration(name, generation));
      }
    }
    if (firstSaved) {
      SetEvent(firstSaved);
      CloseHandle(firstSaved);
      firstSaved = nullptr;
    }
  }
}
