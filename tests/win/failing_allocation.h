// Makes one allocation of the test program fail, as a machine out of memory would.
#pragma once

namespace dorvane::test {

// While it lives, the allocation `after` allocations from now throws std::bad_alloc, once.
class FailingAllocation {
 public:
  explicit FailingAllocation(long after);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  // True once the allocation has failed.
  bool Failed() const;
};

}  // namespace dorvane::test
