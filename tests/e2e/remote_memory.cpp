#include "remote_memory.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "driver.h"
#include "driver_support.h"

namespace dorvane::e2e {

namespace {

// Runs `work` on a thread of its own and waits at most `timeoutMs` for it to end; false when it
// had not. A thread left behind ends with its request or with this process, so `work` holds
// everything it touches itself.
bool EndsWithin(std::function<void()> work, DWORD timeoutMs) {
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE signal = nullptr;
  if (!ended || !DuplicateHandle(GetCurrentProcess(), ended, GetCurrentProcess(), &signal, 0, FALSE,
                                 DUPLICATE_SAME_ACCESS)) {
    if (ended) CloseHandle(ended);
    throw DriverError(LastErrorText("an event for a bounded request"));
  }
  std::thread([work = std::move(work), signal] {
    work();
    SetEvent(signal);
    CloseHandle(signal);
  }).detach();
  const bool done = WaitForSingleObject(ended, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(ended);
  return done;
}

constexpr DWORD kRemoteAccess = PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE;

}  // namespace

RemoteBuffer::RemoteBuffer(DWORD pid, SIZE_T size) : pid_(pid) {
  const DWORD timeoutMs = Deadline(8000);
  process_ = OpenProcess(kRemoteAccess, FALSE, pid);
  Must(process_ != nullptr, "opening the program's process");
  for (int attempt = 1; attempt <= 2 && !address_; ++attempt) {
    auto made = std::make_shared<std::atomic<void*>>(nullptr);
    const bool answered = EndsWithin(
        [pid, size, made] {
          HANDLE process = OpenProcess(kRemoteAccess, FALSE, pid);
          if (!process) return;
          made->store(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
          CloseHandle(process);
        },
        timeoutMs);
    address_ = made->load();
    if (!answered) {
      std::fprintf(stderr,
                   "driver: Wine did not run a memory request in the program within %u s "
                   "(attempt %d of 2)\n",
                   static_cast<unsigned>(timeoutMs / 1000), attempt);
    }
  }
  if (!address_) {
    CloseHandle(process_);
    throw DriverError("no memory could be made in the program's address space");
  }
}

RemoteBuffer::~RemoteBuffer() {
  void* const address = address_;
  const DWORD pid = pid_;
  // The program ends with its test in any case; a release that does not come back is left.
  try {
    EndsWithin(
        [pid, address] {
          HANDLE process = OpenProcess(PROCESS_VM_OPERATION, FALSE, pid);
          if (!process) return;
          VirtualFreeEx(process, address, 0, MEM_RELEASE);
          CloseHandle(process);
        },
        Deadline(8000));
  } catch (const DriverError&) {
  }
  CloseHandle(process_);
}

bool RemoteBuffer::Read(void* into, SIZE_T size) const {
  SIZE_T done = 0;
  return ReadProcessMemory(process_, address_, into, size, &done) && done == size;
}

bool RemoteBuffer::Write(const void* from, SIZE_T size) const {
  SIZE_T done = 0;
  return WriteProcessMemory(process_, address_, from, size, &done) && done == size;
}

}  // namespace dorvane::e2e
