// Memory in the program's own address space, for messages that answer into a buffer.
#pragma once

#include <windows.h>

namespace dorvane::e2e {

// A block of memory in a program's own address space, for messages whose answer goes into the
// caller's buffer. Under Wine a request into another process's memory (VirtualAllocEx,
// VirtualFreeEx) waits with no time limit until that process has run it, and a test built on
// such a buffer once hung silently until its time-out in a loaded CI run. Each request here is
// given a bounded time, reported on stderr when it runs over, and an allocation that does not
// come back is asked for once more before the block counts as not made.
class RemoteBuffer {
 public:
  // Throws DriverError when the process cannot be opened or the block cannot be made.
  RemoteBuffer(DWORD pid, SIZE_T size);
  ~RemoteBuffer();
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  void* Address() const { return address_; }
  // True when `size` bytes were read from the start of the block into `into`.
  bool Read(void* into, SIZE_T size) const;
  bool Write(const void* from, SIZE_T size) const;

 private:
  DWORD pid_;
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
};

}  // namespace dorvane::e2e
