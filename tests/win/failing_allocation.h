// Makes one allocation of the test program fail, as a machine out of memory would.
#pragma once

#include <cstddef>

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

// While it lives, every allocation larger than `largest` bytes throws std::bad_alloc, as a
// 32-bit program's does when no free stretch of its address space is that long.
class AllocationCap {
 public:
  explicit AllocationCap(std::size_t largest);
  ~AllocationCap();
  AllocationCap(const AllocationCap&) = delete;
  AllocationCap& operator=(const AllocationCap&) = delete;
  // True once an allocation was refused.
  bool Refused() const;
};

}  // namespace dorvane::test
