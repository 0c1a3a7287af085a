// The entry of the native tests: GoogleTest's, except that a skip is told by the exit code
// alone (skip_by_exit_code.h).
#include <gtest/gtest.h>

#include "skip_by_exit_code.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  dorvane::test::SkipByExitCode::Install();
  return dorvane::test::SkipByExitCode::ExitCode(RUN_ALL_TESTS());
}
