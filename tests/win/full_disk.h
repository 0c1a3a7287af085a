// Makes the disk this test program writes to full, as far as the program's own file layer can
// tell: while a FullDisk lives, no file may grow by more than the free bytes it was given in all,
// and a write or a longer end of file beyond them fails with ERROR_DISK_FULL, as the system
// fails them on a full volume. What fits of a write is written first, as it is there.
#pragma once

#include <cstdint>

namespace dorvane::test {

class FullDisk {
 public:
  explicit FullDisk(std::uint64_t freeBytes);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  // True once a write or a longer end of file was refused.
  bool Refused() const;
};

}  // namespace dorvane::test
