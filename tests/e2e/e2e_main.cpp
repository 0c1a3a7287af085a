// The entry of every scenario program: GoogleTest's flags, then the program to test, the folder
// to run it in and the build that program is (win64 or win32). Listing the tests
// (--gtest_list_tests, how ctest learns their names) needs none of them.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scenario_support.h"
#include "skip_by_exit_code.h"

namespace {

// Notes each test that passed without starting the program: under the i686 build's name it
// would count as a scenario of that build while proving nothing about it.
class StartedNoProgram : public testing::EmptyTestEventListener {
 public:
  std::vector<std::string> names;

 private:
  void OnTestStart(const testing::TestInfo&) override { before_ = dorvane::e2e::ProgramsStarted(); }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (info.result()->Passed() && dorvane::e2e::ProgramsStarted() == before_)
      names.push_back(std::string(info.test_suite_name()) + "." + info.name());
  }
  unsigned before_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // ctest reads the test list line by line; the C runtime's text mode would end each with CR.
  _setmode(_fileno(stdout), _O_BINARY);
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  dorvane::test::SkipByExitCode::Install();
  const bool i686 = argc == 4 && std::strcmp(argv[3], "win32") == 0;
  if (argc != 4 || (!i686 && std::strcmp(argv[3], "win64") != 0)) {
    fprintf(stderr, "usage: %s [gtest flags] Dorvane.exe RUNS_FOLDER win64|win32\n", argv[0]);
    return 2;
  }
  dorvane::e2e::g_exe = dorvane::e2e::WindowsPath(argv[1]);
  dorvane::e2e::g_runs = dorvane::e2e::WindowsPath(argv[2]);
  dorvane::e2e::g_i686 = i686;
  // The i686 program is built in another tree, which this one knows only by the path it was
  // given: without that program every scenario of the build is skipped, and says why.
  // (GoogleTest's own skip from a global set-up would report no test at all, which ctest
  // would count as passed.)
  if (i686 && GetFileAttributesW(dorvane::e2e::g_exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
    printf(
        "[   SKIP   ] no i686 Dorvane.exe at \"%s\": scripts/build.sh gives the x86-64 tree "
        "the win32 tree's as DORVANE_I686_EXE\n",
        argv[1]);
    return dorvane::test::kSkippedExitCode;
  }
  // What the build name promises is checked on the running process, not on the file: a
  // scenario of the i686 build fails unless the program it started runs as an i386 image.
  dorvane::e2e::RequireProcessMachine(i686 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64);
  // The i686 build runs under Wine's 32-bit loader, emulated by qemu-user where the kernel runs
  // no 32-bit code, and then answers several times more slowly than the x86-64 one.
  if (i686) dorvane::e2e::SetDeadlineScale(DORVANE_I686_DEADLINE_SCALE);
  // The time-out ctest gives each of this program's tests, stretched the same way.
  dorvane::e2e::SetTestTimeLimit(DORVANE_E2E_TIMEOUT_S * (i686 ? DORVANE_I686_DEADLINE_SCALE : 1));
  auto* noProgram = new StartedNoProgram;
  testing::UnitTest::GetInstance()->listeners().Append(noProgram);
  int rc = RUN_ALL_TESTS();
  if (i686 && !noProgram->names.empty()) {
    for (const auto& name : noProgram->names)
      fprintf(stderr, "%s started no program: it is no scenario of the i686 build\n", name.c_str());
    rc = 1;
  }
  return dorvane::test::SkipByExitCode::ExitCode(rc);
}
