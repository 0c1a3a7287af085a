// The entry of every scenario program: GoogleTest's flags, then the program to test and the
// folder to run it in. Listing the tests (--gtest_list_tests, how ctest learns their names)
// needs neither.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "scenario_support.h"

int main(int argc, char** argv) {
  // ctest reads the test list line by line; the C runtime's text mode would end each with CR.
  _setmode(_fileno(stdout), _O_BINARY);
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (argc != 3) {
    fprintf(stderr, "usage: %s [gtest flags] Dorvane.exe RUNS_FOLDER\n", argv[0]);
    return 2;
  }
  dorvane::e2e::g_exe = dorvane::e2e::WindowsPath(argv[1]);
  dorvane::e2e::g_runs = dorvane::e2e::WindowsPath(argv[2]);
  // The i686 build runs emulated here (qemu-user under Wine's 32-bit loader) and answers
  // several times more slowly than the x86-64 one.
  if (dorvane::e2e::ExecutableMachine(dorvane::e2e::g_exe) == IMAGE_FILE_MACHINE_I386)
    dorvane::e2e::SetDeadlineScale(4);
  return RUN_ALL_TESTS();
}
