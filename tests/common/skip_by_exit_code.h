// A test program's run that only skipped ends with code 77, and ctest tells a skip by that code
// alone. CMake's test discovery also marks a test skipped whenever its output holds GoogleTest's
// "[  SKIPPED ]", whatever its exit code, and ctest can add to that rule but not take it away:
// a test that skipped and then crashed on its way out would pass as a skip. So these programs
// print a skip as "[   SKIP   ]" instead, and GoogleTest's printer does everything else.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace dorvane::test {

inline constexpr int kSkippedExitCode = 77;

class SkipByExitCode : public testing::TestEventListener {
 public:
  // Puts itself in the place of GoogleTest's printer, which it keeps and speaks through.
  static void Install() {
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new SkipByExitCode(listeners.Release(listeners.default_result_printer())));
  }
  // The exit code of a run that ended with `rc`: 77 when every test that ran skipped.
  static int ExitCode(int rc) {
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    if (rc == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0)
      return kSkippedExitCode;
    return rc;
  }

  explicit SkipByExitCode(testing::TestEventListener* printer) : printer_(printer) {}
  ~SkipByExitCode() override { delete printer_; }
  SkipByExitCode(const SkipByExitCode&) = delete;
  SkipByExitCode& operator=(const SkipByExitCode&) = delete;

  void OnTestProgramStart(const testing::UnitTest& u) override { printer_->OnTestProgramStart(u); }
  void OnTestIterationStart(const testing::UnitTest& u, int i) override {
    printer_->OnTestIterationStart(u, i);
  }
  void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override {
    printer_->OnEnvironmentsSetUpStart(u);
  }
  void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override {
    printer_->OnEnvironmentsSetUpEnd(u);
  }
  void OnTestSuiteStart(const testing::TestSuite& s) override { printer_->OnTestSuiteStart(s); }
  void OnTestCaseStart(const testing::TestCase& s) override { printer_->OnTestCaseStart(s); }
  void OnTestStart(const testing::TestInfo& t) override { printer_->OnTestStart(t); }
  void OnTestDisabled(const testing::TestInfo& t) override { printer_->OnTestDisabled(t); }
  void OnTestPartResult(const testing::TestPartResult& r) override {
    printer_->OnTestPartResult(r);
  }
  void OnTestEnd(const testing::TestInfo& t) override {
    if (!t.result()->Skipped()) return printer_->OnTestEnd(t);
    std::printf("[   SKIP   ] %s.%s (%lld ms)\n", t.test_suite_name(), t.name(),
                static_cast<long long>(t.result()->elapsed_time()));
    std::fflush(stdout);
  }
  void OnTestSuiteEnd(const testing::TestSuite& s) override { printer_->OnTestSuiteEnd(s); }
  void OnTestCaseEnd(const testing::TestCase& s) override { printer_->OnTestCaseEnd(s); }
  void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override {
    printer_->OnEnvironmentsTearDownStart(u);
  }
  void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override {
    printer_->OnEnvironmentsTearDownEnd(u);
  }
  void OnTestIterationEnd(const testing::UnitTest& u, int i) override {
    if (u.skipped_test_count() == 0) return printer_->OnTestIterationEnd(u, i);
    // GoogleTest's summary, with the skipped tests under the tag above.
    std::printf("[==========] %d tests from %d test suites ran. (%lld ms total)\n",
                u.test_to_run_count(), u.test_suite_to_run_count(),
                static_cast<long long>(u.elapsed_time()));
    std::printf("[  PASSED  ] %d tests.\n", u.successful_test_count());
    const auto names = [&](bool (testing::TestResult::*is)() const) {
      std::vector<std::string> found;
      for (int s = 0; s < u.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *u.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
          const testing::TestInfo& info = *suite.GetTestInfo(t);
          if (info.should_run() && (info.result()->*is)())
            found.push_back(std::string(suite.name()) + "." + info.name());
        }
      }
      return found;
    };
    const auto skipped = names(&testing::TestResult::Skipped);
    std::printf("[   SKIP   ] %zu tests, listed below:\n", skipped.size());
    for (const auto& name : skipped) std::printf("[   SKIP   ] %s\n", name.c_str());
    const auto failed = names(&testing::TestResult::Failed);
    if (!failed.empty()) {
      std::printf("[  FAILED  ] %zu tests, listed below:\n", failed.size());
      for (const auto& name : failed) std::printf("[  FAILED  ] %s\n", name.c_str());
    }
    std::fflush(stdout);
  }
  void OnTestProgramEnd(const testing::UnitTest& u) override { printer_->OnTestProgramEnd(u); }

 private:
  testing::TestEventListener* printer_;
};

}  // namespace dorvane::test
