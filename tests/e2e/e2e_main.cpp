// The entry of every scenario program: GoogleTest's flags, then the program to test and the
// folder to run it in.
#include <cstdio>

#include "scenario_support.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    fprintf(stderr, "usage: %s [gtest flags] Dorvane.exe RUNS_FOLDER\n", argv[0]);
    return 2;
  }
  dorvane::e2e::g_exe = dorvane::e2e::WindowsPath(argv[1]);
  dorvane::e2e::g_runs = dorvane::e2e::WindowsPath(argv[2]);
  return RUN_ALL_TESTS();
}
