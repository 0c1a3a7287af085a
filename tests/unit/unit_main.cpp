// The entry of the native tests: GoogleTest's, except that a run whose every test skipped ends
// with code 77, which ctest counts as a skip (tests/unit/CMakeLists.txt). A skip is then told by
// the code alone, so a test that skipped and then crashed on its way out fails.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (rc == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) rc = 77;
  return rc;
}
