// The Linux side of a Wine process, read through Wine's Z: drive: which Linux process runs a
// given Windows program, and the CPU time its threads have had, in nanoseconds. Wine reports
// thread and process times in 10 ms ticks; the kernel's scheduler counts nanoseconds.
#pragma once

#include <string>

namespace dorvane::bench {

// The Linux process whose command line holds `exePath` (the Windows path the program was
// started with; Wine puts it there, after qemu's and the loader's names when emulated), or 0.
unsigned long UnixPidOf(const std::wstring& exePath);

// CPU time of every thread of Linux process `pid` so far, in milliseconds with nanosecond
// resolution (/proc/PID/task/*/schedstat). Under qemu this includes the emulator's own work.
double LinuxCpuMs(unsigned long pid);

}  // namespace dorvane::bench
