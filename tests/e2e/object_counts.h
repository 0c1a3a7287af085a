// What the object counter library (object_counter.cpp), loaded into the program, tells the
// driver: the layout of the section they share, the same in a 32-bit and a 64-bit process, and
// the names of the section and of its two events.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <optional>
#include <string>
#include <vector>

namespace dorvane::e2e {

// GetObjectType answers OBJ_PEN (1) to OBJ_COLORSPACE (14).
inline constexpr int kGdiTypes = 16;

struct ObjectCounts {
  LONG answers;  // how many counts the library has made; each answer adds one
  LONG kernelHandles;
  LONGLONG heapBytes;  // handed out by every heap of the process
  LONG gdiObjects;
  LONG gdiByType[kGdiTypes];  // indexed by GetObjectType's answer: OBJ_BRUSH, OBJ_BITMAP...
  LONG icons;                 // icons and cursors
  LONG windows;               // top-level and child windows
  LONG guiResourcesGdi;       // GetGuiResources, where the system answers it (not Wine)
  LONG guiResourcesUser;
};

static_assert(sizeof(ObjectCounts) == 104, "the same layout in a 32-bit and a 64-bit process");

// "Local\DorvaneObjectCounts.<what>.<pid>"
inline std::wstring ObjectCountsName(const wchar_t* what, DWORD pid) {
  return std::wstring(L"Local\\DorvaneObjectCounts.") + what + L"." + std::to_wstring(pid);
}

// The system's record of process `pid` (SystemProcessInformation): its handle count and memory
// counters. nullopt when there is no such process or the system does not answer.
inline std::optional<SYSTEM_PROCESS_INFORMATION> ProcessRecord(DWORD pid) {
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQuerySystemInformation(SystemProcessInformation, buffer.data(),
                                                     static_cast<ULONG>(buffer.size()), &needed);
    if (status == static_cast<NTSTATUS>(0xC0000004L)) {  // STATUS_INFO_LENGTH_MISMATCH
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0) return std::nullopt;
    break;
  }
  for (size_t at = 0;;) {
    const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + at);
    if (reinterpret_cast<ULONG_PTR>(process->UniqueProcessId) == pid) return *process;
    if (!process->NextEntryOffset) return std::nullopt;
    at += process->NextEntryOffset;
  }
}

}  // namespace dorvane::e2e
