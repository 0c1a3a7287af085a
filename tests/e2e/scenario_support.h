// What every scenario file shares on top of the driver: per-test folder names, table cases that
// report a driver error under the case's own name, and the log list.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "driver.h"
#include "ui/control_ids.h"

namespace dorvane::e2e {

// The folder for this test (and case), named after it so a failed run can be looked at.
inline std::string RunName(const std::string& suffix = "") {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  return suffix.empty() ? name : name + "." + suffix;
}

// Runs one case of a table: a driver error ends that case only and is reported with its name.
template <typename Body>
void Case(const std::string& name, Body&& body) {
  SCOPED_TRACE(name);
  try {
    body();
  } catch (const std::exception& e) {
    ADD_FAILURE() << name << ": " << e.what();
  }
}

inline std::vector<std::wstring> Log(const App& app) { return app.Items(dorvane::ids::ListBox3); }

}  // namespace dorvane::e2e
