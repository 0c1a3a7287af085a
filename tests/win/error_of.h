// The text of the error a piece of code raises, for tests that compare it with the system's
// own words.
#pragma once

#include <functional>
#include <string>

#include "seams.h"

namespace dorvane::test {

// What `f` threw as an AppError; "<no error>" when it threw nothing.
inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const AppError& e) {
    return e.what();
  }
  return "<no error>";
}

}  // namespace dorvane::test
