// Every allocation of the test program goes through the operator new here (the program's own
// code is linked in statically), so a test can make one of them fail.
#include "failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocationsLeft{-1};  // -1: none fails
std::atomic<bool> g_allocationFailed{false};
std::atomic<std::size_t> g_largestAllowed{0};  // 0: any size
}  // namespace

void* operator new(std::size_t size) {
  long left = g_allocationsLeft.load();
  while (left >= 0 && !g_allocationsLeft.compare_exchange_weak(left, left - 1)) {
  }
  const std::size_t largest = g_largestAllowed.load();
  if (left == 0 || (largest != 0 && size > largest)) {
    g_allocationFailed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace dorvane::test {

FailingAllocation::FailingAllocation(long after) {
  g_allocationFailed = false;
  g_allocationsLeft = after;
}

FailingAllocation::~FailingAllocation() { g_allocationsLeft = -1; }

bool FailingAllocation::Failed() const { return g_allocationFailed; }

AllocationCap::AllocationCap(std::size_t largest) {
  g_allocationFailed = false;
  g_largestAllowed = largest;
}

AllocationCap::~AllocationCap() { g_largestAllowed = 0; }

bool AllocationCap::Refused() const { return g_allocationFailed; }

}  // namespace dorvane::test
