// The entry of the in-process test programs. With --display-scale-tests first, only the tests
// marked as depending on the display's scale run: the runs at other scales take these.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"

int main(int argc, char** argv) {
  const bool scaleOnly = argc > 1 && std::strcmp(argv[1], "--display-scale-tests") == 0;
  testing::InitGoogleTest(&argc, argv);
  if (scaleOnly) {
    std::string filter;
    for (const std::string& name : dorvane::test::DisplayScaleTests()) {
      filter += (filter.empty() ? "" : ":") + name;
    }
    // No mark at all would run every test; a filter that matches none runs none, which the
    // run reports.
    GTEST_FLAG_SET(filter, filter.empty() ? "-*" : filter);
  }
  return RUN_ALL_TESTS();
}
